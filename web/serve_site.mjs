// A static server for the built site (build-web/site), on 127.0.0.1 only:
// each file with its type, and the precompressed FILE.br or FILE.gz that
// the build leaves beside it when the browser takes brotli or gzip.
// tools/dev web runs it; the page test and the page benchmark serve the
// site with it.
//
//   node web/serve_site.mjs FOLDER [PORT]     (PORT 0 or none: a free one)
import {once} from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.png': 'image/png',
  '.apng': 'image/apng',
  // The docs are shown as the text they are.
  '.md': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '': 'text/plain; charset=utf-8',  // LICENSE
  '.gz': 'application/gzip',
  '.br': 'application/octet-stream',
};

function accepts(request, coding) {
  return (request.headers['accept-encoding'] || '').split(',')
    .some((part) => part.trim().split(';')[0] === coding);
}

// The file a request names, inside root and nowhere else, or null.
function fileOf(root, request) {
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  } catch {
    return null;
  }
  if (name.includes('\0')) return null;
  let file = path.resolve(root, `.${name}`);
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  try {
    if (fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    return fs.statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

// compressed: false serves every file as it is, for comparison.
export function createSiteServer(folder, {compressed = true} = {}) {
  const root = fs.realpathSync(folder);
  return http.createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, {Allow: 'GET, HEAD'}).end();
      return;
    }
    const file = fileOf(root, request);
    if (!file) {
      response.writeHead(404, {'Content-Type': 'text/plain; charset=utf-8'}).end('Not found\n');
      return;
    }
    const headers = {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'Vary': 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    };
    let sent = file;
    for (const [coding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
      if (compressed && accepts(request, coding) && fs.existsSync(file + suffix)) {
        sent = file + suffix;
        headers['Content-Encoding'] = coding;
        break;
      }
    }
    headers['Content-Length'] = fs.statSync(sent).size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    fs.createReadStream(sent).pipe(response);
  });
}

// The site on 127.0.0.1 at port (0: a free one): its address and a close
// that also drops the connections still open, as a server gone would.
export async function serveFolder(folder, {port = 0, compressed = true} = {}) {
  const server = createSiteServer(folder, {compressed});
  server.listen(port, '127.0.0.1');
  await once(server, 'listening');
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close() {
      server.close();
      server.closeAllConnections();
    },
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const [folder, port = '0'] = process.argv.slice(2);
  if (!folder || !/^\d+$/.test(port)) {
    console.error('usage: node web/serve_site.mjs FOLDER [PORT]');
    process.exit(2);
  }
  const site = await serveFolder(folder, {port: Number(port)});
  console.log(`kurvo's page is at ${site.url} (Ctrl-C stops the server)`);
}

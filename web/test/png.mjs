// Reads the PNG files kurvo writes (palette at 1 to 8 bits a pixel, RGB or
// grey at 8 bits, any filter) into RGBA, for comparing them with the
// page's canvas.
import zlib from 'node:zlib';

export function decodePng(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!bytes.subarray(0, 8).equals(signature)) throw new Error('not a PNG file');
  let at = 8;
  let header = null;
  let palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = {width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
                colourType: body[9], interlace: body[12]};
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const {width, height, depth, colourType} = header;
  if (header.interlace !== 0) throw new Error('interlaced PNG');
  const channels = {0: 1, 2: 3, 3: 1}[colourType];
  if (channels === undefined) throw new Error(`PNG colour type ${colourType}`);
  const bitsPerPixel = channels * depth;
  const stride = Math.ceil(width * bitsPerPixel / 8);
  const step = Math.max(1, bitsPerPixel / 8);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; x++) {
      const a = x >= step ? out[x - step] : 0;
      const b = up[x];
      const c = x >= step ? up[x - step] : 0;
      let value = line[x];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
      }
      out[x] = value & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      const row = y * stride;
      if (colourType === 2) {
        rows.copy(rgba, o, row + x * 3, row + x * 3 + 3);
      } else {
        const bit = x * depth;
        const sample = (rows[row + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        if (colourType === 3) {
          palette.copy(rgba, o, sample * 3, sample * 3 + 3);
        } else {
          const grey = depth === 8 ? sample : Math.round(sample * 255 / ((1 << depth) - 1));
          rgba[o] = rgba[o + 1] = rgba[o + 2] = grey;
        }
      }
      rgba[o + 3] = 255;
    }
  }
  return {width, height, rgba};
}

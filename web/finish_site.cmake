# Finishes the page's site around kurvo.js and kurvo.wasm (web/CMakeLists.txt
# runs it after every link):
#
#   cmake -DSITE=build-web/site -DPAGE=web/page -DROOT=. -DICONS=build/icons \
#         -DGZIP=/usr/bin/gzip [-DZOPFLI=/usr/bin/zopfli] [-DBROTLI=/usr/bin/brotli] \
#         -P web/finish_site.cmake
#
# - the page's own files, and the icons as kurvo-N.png;
# - README.md, LICENSE and docs/, which the page links;
# - kurvo_sw.js, the service worker, from kurvo_sw.js.in: it keeps the
#   page's files (the list below) in a cache named by a hash of them all, so
#   that a new build is a new cache;
# - FILE.gz beside every file that compresses, for servers that send
#   precompressed files (tools/dev web does): made by zopfli, which packs
#   the same gzip format 4% tighter, where -DZOPFLI names it, else by
#   gzip -9; no name or time goes in. With -DBROTLI also FILE.br, for
#   browsers that take brotli.
cmake_minimum_required(VERSION 3.25)

foreach(variable SITE PAGE ROOT ICONS GZIP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "finish_site.cmake needs -D${variable}=...")
  endif()
endforeach()

foreach(file index.html kurvo_page.js kurvo_page.css kurvo.webmanifest)
  file(COPY_FILE ${PAGE}/${file} ${SITE}/${file} ONLY_IF_DIFFERENT)
endforeach()
set(icon_sizes 32 128 256)
foreach(size IN LISTS icon_sizes)
  file(COPY_FILE ${ICONS}/${size}x${size}/apps/kurvo.png ${SITE}/kurvo-${size}.png
       ONLY_IF_DIFFERENT)
endforeach()

file(COPY_FILE ${ROOT}/README.md ${SITE}/README.md ONLY_IF_DIFFERENT)
file(COPY_FILE ${ROOT}/LICENSE ${SITE}/LICENSE ONLY_IF_DIFFERENT)
file(REMOVE_RECURSE ${SITE}/docs)
file(COPY ${ROOT}/docs/ DESTINATION ${SITE}/docs)

# What the page loads, and so what it needs without the network: "./" is
# the page as its address names it.
set(app_files index.html kurvo_page.js kurvo_page.css kurvo.js kurvo.wasm kurvo.webmanifest)
foreach(size IN LISTS icon_sizes)
  list(APPEND app_files kurvo-${size}.png)
endforeach()
set(hashes "")
foreach(file IN LISTS app_files)
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND hashes "${hash} ${file}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 KURVO_SITE_VERSION)
set(names "\"./\"")
foreach(file IN LISTS app_files)
  string(APPEND names ", \"${file}\"")
endforeach()
set(KURVO_SITE_FILES "[${names}]")
configure_file(${PAGE}/kurvo_sw.js.in ${SITE}/kurvo_sw.js @ONLY)

# A .gz (and a .br) beside each file that compresses; none stays from a
# file gone.
file(GLOB_RECURSE old_archives ${SITE}/*.gz ${SITE}/*.br)
if(old_archives)
  file(REMOVE ${old_archives})
endif()
file(GLOB_RECURSE site_files LIST_DIRECTORIES false ${SITE}/*)
foreach(file IN LISTS site_files)
  if(file MATCHES "\\.(png|apng)$")
    continue()  # compressed already
  endif()
  if(ZOPFLI)
    execute_process(COMMAND ${ZOPFLI} ${file} RESULT_VARIABLE failed)
  else()
    execute_process(COMMAND ${GZIP} -9 -n -k -f ${file} RESULT_VARIABLE failed)
  endif()
  if(NOT failed AND BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -k -f ${file} RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "compressing ${file} failed")
  endif()
endforeach()

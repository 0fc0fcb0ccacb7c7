# Writes the site's service worker from its template: the files it keeps, and as its version
# a hash of them all, so that any change to the site makes a new worker.
#   cmake -DSITE_DIR=DIR -DTEMPLATE=sw.js -P web-worker.cmake
file(GLOB files RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(hashes "")
set(names "")
foreach(name ${files})
  file(SHA256 ${SITE_DIR}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  list(APPEND names "\"${name}\"")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
list(JOIN names ", " SITE_FILES)
configure_file(${TEMPLATE} ${SITE_DIR}/sw.js @ONLY)

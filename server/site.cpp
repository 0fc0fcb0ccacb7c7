// The browser site's files, from one folder, with their types and caching.
#include "routes.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace server {
namespace {

// The match is on the exact extension, case included: "a.PNG" goes out as
// application/octet-stream, as does a file with no extension.
std::string contentType(const std::filesystem::path &file) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".wav", "audio/wav"},
        {".txt", "text/plain; charset=utf-8"},
        {".rec", "text/plain; charset=utf-8"},
    };
    auto found = types.find(file.extension().string());
    return found == types.end() ? "application/octet-stream" : found->second;
}

// True when every segment of `path` is a plain name: no "..", no hidden files, no backslash.
bool plainPath(const std::string &path) {
    if (path.empty() || path[0] != '/') return false;
    std::istringstream segments(path.substr(1));
    std::string segment;
    while (std::getline(segments, segment, '/'))
        if (!segment.empty() && (segment[0] == '.' || segment.find('\\') != std::string::npos ||
                                 segment.find('\0') != std::string::npos))
            return false;
    return true;
}

} // namespace

Response siteFile(const Board &board, const std::string &target) {
    // The query is cut off before decoding, so an escaped question mark (%3F) stays part of the
    // file name.
    std::string rawPath = target.substr(0, target.find('?'));
    // Decoding comes before plainPath, so a segment sent as %2e%2e is judged as "..". A malformed
    // escape gives no path and ends in the 404 below.
    std::optional<std::string> path = percentDecoded(rawPath, false);
    if (board.site.empty() || !path || !plainPath(*path))
        return errorResponse(404, "there is no such page");
    std::filesystem::path file = std::filesystem::path(board.site) / path->substr(1);
    std::error_code error;
    // A folder is answered with its index.html, so "/" gives the site's front page. The error_code
    // forms report a failed lookup as false instead of throwing, which leads to the 404.
    if (std::filesystem::is_directory(file, error)) file /= "index.html";
    if (!std::filesystem::is_regular_file(file, error))
        return errorResponse(404, "there is no such page");
    // Binary mode keeps images and wasm byte for byte. The whole file is read into memory before
    // the answer is made.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    // The type is taken after index.html was added, so a folder's answer is typed as HTML.
    Response response{200, contentType(file), contents.str(), {}};
    // The service worker is looked up afresh every time; the rest is revalidated.
    bool worker = file.filename() == "sw.js";
    response.headers.emplace_back("Cache-Control", worker ? "no-store" : "no-cache");
    return response;
}

} // namespace server

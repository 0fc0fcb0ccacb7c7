// The browser site's files, from one folder, with their types and caching.
#include "routes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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

// The file a decoded request path names inside `site`, or nothing. Every segment must be a
// plain name (no empty segment, so "//etc" cannot become absolute; no "." or hidden name; no
// backslash or NUL) but the last, which may be empty for a folder's index; and the file found,
// symbolic links followed, must still lie inside the site folder.
std::optional<std::filesystem::path> fileInSite(const std::string &site, const std::string &path) {
    if (path.empty() || path[0] != '/') return std::nullopt;
    std::filesystem::path file = site;
    std::size_t at = 1;
    for (;;) {
        std::size_t end = path.find('/', at);
        std::string segment = path.substr(at, end == std::string::npos ? end : end - at);
        bool last = end == std::string::npos;
        if (segment.empty() && !last) return std::nullopt;
        if (!segment.empty() && (segment[0] == '.' || segment.find_first_of(std::string(
                                                          "\\\0", 2)) != std::string::npos))
            return std::nullopt;
        file /= segment;
        if (last) break;
        at = end + 1;
    }
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) file /= "index.html";
    std::filesystem::path root = std::filesystem::canonical(site, error);
    if (error) return std::nullopt;
    std::filesystem::path real = std::filesystem::canonical(file, error);
    if (error || !std::filesystem::is_regular_file(real, error)) return std::nullopt;
    auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (rootEnd != root.end()) return std::nullopt;
    return real;
}

} // namespace

Response siteFile(const Board &board, const std::string &target) {
    std::optional<std::string> path = percentDecoded(target.substr(0, target.find('?')), false);
    std::optional<std::filesystem::path> file;
    if (!board.site.empty() && path) file = fileInSite(board.site, *path);
    if (!file) return errorResponse(404, "there is no such page");
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    Response response{200, contentType(*file), contents.str(), {}};
    // The service worker is looked up afresh every time; the rest is revalidated.
    bool worker = file->filename() == "sw.js";
    response.headers.emplace_back("Cache-Control", worker ? "no-store" : "no-cache");
    return response;
}

} // namespace server

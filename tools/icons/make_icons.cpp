// SPDX-License-Identifier: MIT
// Makes the desktop's icon files from the game's icon rectangles:
//   brelvane-make-icons DIR
// writes DIR/hicolor/NxN/apps/brelvane-shooter.png for each size the menus
// and docks ask for, drawn by the same offscreen frame and code as the
// window's icon, and DIR/hicolor/scalable/apps/brelvane-shooter.svg, the
// same rectangles as vector shapes. `bash tools/make-icons.sh` remakes the
// checked-in files under packaging/icons.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "game/icon.hpp"
#include "platform/platform.hpp"
#include "replay/capture.hpp"

namespace {

constexpr std::array<int, 4> PNG_SIZES{48, 64, 128, 256};
constexpr const char* ICON_NAME = "brelvane-shooter";

std::string hex(platform::Color color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

std::string svg() {
    const std::string side = std::to_string(game::ICON_UNITS);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side +
           "\" viewBox=\"0 0 " + side + ' ' + side + "\" shape-rendering=\"crispEdges\">\n";
    out += "  <rect width=\"" + side + "\" height=\"" + side + "\" fill=\"#000000\"/>\n";
    for (const game::IconRect& rect : game::ICON_RECTS) {
        out += "  <rect x=\"" + std::to_string(rect.x) + "\" y=\"" + std::to_string(rect.y) +
               "\" width=\"" + std::to_string(rect.w) + "\" height=\"" + std::to_string(rect.h) +
               "\" fill=\"" + hex(rect.color) + "\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

std::filesystem::path apps_dir(const std::filesystem::path& root, const std::string& size) {
    std::filesystem::path dir = root / "hicolor" / size / "apps";
    std::filesystem::create_directories(dir);
    return dir;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file.flush()) throw platform::Error("cannot write '" + path.string() + "'");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: brelvane-make-icons DIR\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    try {
        const platform::Platform layer(platform::Backend::headless);
        for (const int size : PNG_SIZES) {
            platform::Frame frame = platform::Frame::offscreen(size, size);
            game::draw_icon(frame);
            const std::string dim = std::to_string(size) + 'x' + std::to_string(size);
            const auto path = apps_dir(root, dim) / (std::string(ICON_NAME) + ".png");
            write_file(path, replay::encode_png(frame));
            std::cout << path.string() << '\n';
        }
        const auto path = apps_dir(root, "scalable") / (std::string(ICON_NAME) + ".svg");
        write_file(path, svg());
        std::cout << path.string() << '\n';
    } catch (const std::exception& failure) {
        std::cerr << "brelvane-make-icons: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}

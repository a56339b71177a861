// Scratch folders for the unit tests that write files, made the same way on
// Linux and on Windows (which has no mkdtemp, and a mkdir without a mode).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

// A new empty folder in the system's folder for temporary files, its name
// starting with prefix; "" if none could be made.
inline std::string make_temp_folder(const char* prefix) {
#ifdef _WIN32
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return "";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::filesystem::path folder = base / (std::string(prefix) + "-" + std::to_string(std::rand()));
        if (std::filesystem::create_directory(folder, error)) return folder.string();
    }
    return "";
#else
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : "";
#endif
}

// Makes one folder; true if it is new.
inline bool make_folder(const std::string& path) {
    std::error_code error;
    return std::filesystem::create_directory(path, error);
}

// Removes a folder and all it holds.
inline void remove_tree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

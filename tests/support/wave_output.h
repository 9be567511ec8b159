// Points openal-soft at its wave backend, mixing into a file of this
// process, before the first OpenAL call (the library reads its configuration
// once). The folder is removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace plimtest {

// The folder holding the configuration and mix.wav.
inline std::filesystem::path WaveOutputDir() {
    return std::filesystem::temp_directory_path() / ("plim_wave_" + std::to_string(getpid()));
}

inline void UseWaveOutput() {
    const std::filesystem::path dir = WaveOutputDir();
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "alsoft.conf") << "[general]\ndrivers=wave\n[wave]\nfile=" << (dir / "mix.wav").string()
                                       << "\n";
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(WaveOutputDir(), ignored);
    });
}

}  // namespace plimtest

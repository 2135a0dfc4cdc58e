// What the memory benchmarks share: a process's memory as the kernel counts it, the
// runtime's owner report (written by the game at its closing prompt when
// GRAVEWICK_MEMORY_REPORT names a file), and the lines that print both.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ProcessMemory {
    double resident_mb = -1;   // all resident pages
    double anonymous_mb = -1;  // the process's own pages
    double files_mb = -1;      // pages of mapped files: every library's code, GL's included
    double peak_mb = -1;       // the most ever resident
};

// The memory of process pid from /proc.
inline ProcessMemory process_memory(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    ProcessMemory memory;
    std::string line;
    const auto megabytes = [&line](const char* field) {
        return std::atof(line.c_str() + std::string(field).size()) / 1024.0;
    };
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) memory.resident_mb = megabytes("VmRSS:");
        if (line.starts_with("RssAnon:")) memory.anonymous_mb = megabytes("RssAnon:");
        if (line.starts_with("RssFile:")) memory.files_mb = megabytes("RssFile:");
        if (line.starts_with("VmHWM:")) memory.peak_mb = megabytes("VmHWM:");
    }
    return memory;
}

struct MemoryOwner {
    std::string name;
    int64_t held = 0;       // bytes in memory
    int64_t allocated = 0;  // bytes allocated, some of them never touched
};

// The owners of a report file, in its order; empty when there is none.
inline std::vector<MemoryOwner> read_memory_report(const std::string& path) {
    std::ifstream file(path);
    std::vector<MemoryOwner> owners;
    MemoryOwner owner;
    while (file >> owner.name >> owner.held >> owner.allocated)
        owners.push_back(owner);
    return owners;
}

// "<who>: resident ... MB (own pages ..., mapped files ...), peak ..." and, below it, what
// each owner holds in memory (and has allocated), and what is left of the own pages.
inline void print_memory(const char* who, const ProcessMemory& memory,
                         const std::vector<MemoryOwner>& owners, const char* rest_is) {
    constexpr double MB = 1024.0 * 1024.0;
    std::printf("%s: resident %.1f MB (own pages %.1f MB, mapped files %.1f MB), peak %.1f MB\n",
                who, memory.resident_mb, memory.anonymous_mb, memory.files_mb, memory.peak_mb);
    double held_mb = 0;
    for (const MemoryOwner& owner : owners) {
        held_mb += static_cast<double>(owner.held) / MB;
        std::printf("  owner %-16s %6.2f MB in memory (%.2f MB allocated)\n", owner.name.c_str(),
                    static_cast<double>(owner.held) / MB,
                    static_cast<double>(owner.allocated) / MB);
    }
    std::printf("  owners in all     %6.2f MB; left of the own pages %.2f MB (%s)\n", held_mb,
                memory.anonymous_mb - held_mb, rest_is);
    std::fflush(stdout);
}

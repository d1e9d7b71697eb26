#pragma once

// The frame of a benchmark that times real windows: headless, the program's progress lines
// silenced, the command line read as every benchmark reads it.

#include <cstdlib>
#include <functional>

#include "bench/bench_options.h"
#include "store/session.h"
#include "ui/framework/application.h"

inline int runWindowBenchMain(int argc, char** argv, const BenchCommandLine& commandLine,
                              const std::function<int(const BenchOptions&)>& bench) {
    return runBenchMain(argc, argv, commandLine, [&](const BenchOptions& options) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Gui::Application app(argc, argv);
        SetDiagnosticStreams(nullptr, nullptr);
        return bench(options);
    });
}

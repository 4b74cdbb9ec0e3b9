// Loading time of generated knowledge bases, with the indexed look-ups the program uses and with the plain
// walks through the lists (the reference), on the same files in the same run.
#include "KbGenerator.h"

#include "knowledge/Catalogue.h"
#include "knowledge/Ontology.h"
#include "tools/kb/KbCommands.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace
{
struct KnowledgeFiles
{
    std::string ontology;
    std::string catalogue;
};

/// Writes each generated size once into a temporary folder, removed at exit.
const KnowledgeFiles& filesFor(int elements, int entries)
{
    struct Folder
    {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("zelvane-kb-bench-" + std::to_string(static_cast<long>(::getpid())));
        ~Folder() { std::filesystem::remove_all(path); }
    };
    static Folder folder;
    static std::map<std::pair<int, int>, KnowledgeFiles> cache;
    auto found = cache.find({elements, entries});
    if (found != cache.end())
        return found->second;
    std::filesystem::create_directories(folder.path);
    const GeneratedKnowledgeBase kb = generateKnowledgeBase(elements, entries, 2024);
    const std::string stem = (folder.path / (std::to_string(elements) + "-" + std::to_string(entries))).string();
    KnowledgeFiles files{stem + ".xml", stem + ".txt"};
    std::ofstream(files.ontology) << kb.ontologyXml;
    std::ofstream(files.catalogue) << kb.catalogueText;
    return cache.emplace(std::make_pair(elements, entries), files).first->second;
}

/// One load of both files as the program does it, ontology first. Tearing the knowledge down again is not
/// part of loading (the program keeps it until exit), so it happens outside the timing.
void loadKnowledge(benchmark::State& state, LookupMode mode)
{
    const KnowledgeFiles& files = filesFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        auto ontology = std::make_unique<Ontology>();
        auto catalogue = std::make_unique<Catalogue>();
        ontology->lookup = mode;
        catalogue->lookup = mode;
        std::vector<KnowledgeDiagnostic> diagnostics;
        CatalogueLoadLog log;
        log.printConsole = false;
        log.keepConsole = false;
        loadOntology(files.ontology, *ontology, diagnostics);
        loadCatalogue(files.catalogue, *catalogue, *ontology, log);
        benchmark::DoNotOptimize(catalogue->entryCount);
        state.PauseTiming();
        catalogue.reset();
        ontology.reset();
        state.ResumeTiming();
    }
    state.counters["elements"] = static_cast<double>(state.range(0));
    state.counters["entries"] = static_cast<double>(state.range(1));
}

/// The catalogue alone, against an ontology loaded outside the timing.
void loadCatalogueOnly(benchmark::State& state, LookupMode mode)
{
    const KnowledgeFiles& files = filesFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto ontology = std::make_unique<Ontology>();
        ontology->lookup = mode;
        std::vector<KnowledgeDiagnostic> diagnostics;
        loadOntology(files.ontology, *ontology, diagnostics);
        auto catalogue = std::make_unique<Catalogue>();
        catalogue->lookup = mode;
        CatalogueLoadLog log;
        log.printConsole = false;
        log.keepConsole = false;
        state.ResumeTiming();
        loadCatalogue(files.catalogue, *catalogue, *ontology, log);
        benchmark::DoNotOptimize(catalogue->entryCount);
        state.PauseTiming();
        catalogue.reset();
        ontology.reset();
        state.ResumeTiming();
    }
}
/// `zelvane-kb dump` as people run it on both files (loading included), its output thrown away.
void dumpKnowledge(benchmark::State& state)
{
    const KnowledgeFiles& files = filesFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    struct Discard : std::streambuf
    {
        int overflow(int c) override { return c; }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } discard;
    std::ostream out(&discard);
    std::ostringstream err;
    for (auto _ : state)
        benchmark::DoNotOptimize(runDump({"--ontology", files.ontology, "--catalogue", files.catalogue}, out, err));
}
} // namespace

// Each load is timed alone and repeated, so both sizes are measured the same way: the first repetition on a
// fresh heap as at start-up, the later ones on memory given back by the one before.
BENCHMARK_CAPTURE(loadKnowledge, indexed, LookupMode::Indexed)
    ->Args({1000, 10000})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_CAPTURE(loadCatalogueOnly, indexed, LookupMode::Indexed)
    ->Args({1000, 10000})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
// The walks take half a minute at the larger size: one load each is enough for the comparison.
BENCHMARK_CAPTURE(loadKnowledge, linear_scan, LookupMode::LinearScan)
    ->Args({1000, 10000})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(loadCatalogueOnly, linear_scan, LookupMode::LinearScan)
    ->Args({1000, 10000})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(dumpKnowledge)
    ->Args({1000, 10000})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

BENCHMARK_MAIN();

// Fuzz target for the catalogue reader: any bytes as the catalogue file, matched against a small fixed ontology
// with repeated names, names differing in letter case, shared similar names and "&" names. The indexed look-ups
// and the plain walks must give the same catalogue, the same instances and the same answers by name.
#include "knowledge/Catalogue.h"
#include "knowledge/Ontology.h"
#include "tools/kb/KbCommands.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
const char* const kOntology = R"(<?xml version="1.0"?>
<Ontology><Rooms><Room><Name>R</Name><Items/><Functions/></Room></Rooms><Elements>
<Element><Name>A</Name><Similar><Item><Name>S</Name></Item><Item><Name>a&amp;b</Name></Item></Similar></Element>
<Element><Name>a</Name><ShapeType>2</ShapeType><Similar><Item><Name>S</Name></Item><Item><Name>T</Name></Item></Similar></Element>
<Element><Name>A&amp;B</Name><ShapeType>3</ShapeType><ScaleFactor>2</ScaleFactor></Element>
<Element><Name>A</Name><ShapeType>4</ShapeType></Element>
<Element><Name></Name><ShapeType>5</ShapeType></Element>
<Element><Name>chair</Name><ShapeType>6</ShapeType><Similar><Item><Name>Chair</Name></Item></Similar></Element>
</Elements></Ontology>
)";

struct Loaded
{
    Ontology ontology;
    Catalogue catalogue;
    std::string dump;
};

void load(Loaded& loaded, const uint8_t* data, size_t size, LookupMode mode)
{
    loaded.ontology.lookup = mode;
    loaded.catalogue.lookup = mode;
    std::vector<KnowledgeDiagnostic> diagnostics;
    const std::string xml = kOntology;
    loadOntologyFromMemory(xml.data(), xml.size(), "fixed.xml", loaded.ontology, diagnostics);
    CatalogueLoadLog log;
    log.printConsole = false;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    loadCatalogueFromStream(in, "fuzz.txt", loaded.catalogue, loaded.ontology, log);
    for (const KnowledgeDiagnostic& diagnostic : log.diagnostics)
        (void)formatDiagnostic(diagnostic);
    const KbJson dump{{"console", log.console},
                      {"ontology", ontologyToJson(loaded.ontology)},
                      {"catalogue", catalogueToJson(loaded.catalogue)}};
    loaded.dump = dump.dump(-1, ' ', false, KbJson::error_handler_t::replace);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Loaded indexed;
    Loaded scanned;
    load(indexed, data, size, LookupMode::Indexed);
    load(scanned, data, size, LookupMode::LinearScan);
    if (indexed.dump != scanned.dump)
        std::abort();
    // A few hundred names are enough to compare the look-ups; every name would make the plain walk quadratic.
    int probes = 0;
    for (const auto& group : indexed.catalogue.groups())
        for (const auto& entry : group->entries)
            for (const std::string& name : {entry->name, upperCaseCopy(entry->name), entry->category})
            {
                if (++probes > 300)
                    return 0;
                const CatalogueEntry* fromIndex = nullptr;
                const CatalogueEntry* fromScan = nullptr;
                const int a = indexed.catalogue.findEntry(name, fromIndex);
                const int b = scanned.catalogue.findEntry(name, fromScan);
                if (a != b || (a == 0 && fromIndex->index != fromScan->index))
                    std::abort();
            }
    return 0;
}

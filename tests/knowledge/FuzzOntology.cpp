// Fuzz target for the ontology reader: any bytes as the ontology file. The same input is read with the indexed
// look-ups and with the plain walks, and a catalogue naming its elements is matched against both; the two must
// agree in every field.
#include "knowledge/Catalogue.h"
#include "knowledge/Ontology.h"
#include "tools/kb/KbCommands.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
std::string loadAndDump(const uint8_t* data, size_t size, LookupMode mode, std::string& catalogueText)
{
    Ontology ontology;
    ontology.lookup = mode;
    std::vector<KnowledgeDiagnostic> diagnostics;
    loadOntologyFromMemory(reinterpret_cast<const char*>(data), size, "fuzz.xml", ontology, diagnostics);
    for (const KnowledgeDiagnostic& diagnostic : diagnostics)
        (void)formatDiagnostic(diagnostic);
    if (catalogueText.empty())
    {
        // Categories from the file itself: exact names, other letter case, similar names, "&" subcategories.
        std::size_t count = 0;
        for (const auto& element : ontology.elements)
        {
            if (++count > 64)
                break;
            const std::string similar = element->similar.empty() ? "none" : element->similar.front();
            for (const std::string& category :
                 {element->name, upperCaseCopy(element->name), similar, element->name + "&x"})
                catalogueText += "e" + std::to_string(count) + " 1 1 k v m.mass m.mesh " +
                                 (category.empty() ? std::string("empty") : category) + "\n";
        }
    }
    Catalogue catalogue;
    catalogue.lookup = mode;
    CatalogueLoadLog log;
    log.printConsole = false;
    std::istringstream in(catalogueText);
    loadCatalogueFromStream(in, "fuzz.txt", catalogue, ontology, log);
    const KbJson dump{{"ontology", ontologyToJson(ontology)}, {"catalogue", catalogueToJson(catalogue)}};
    return dump.dump(-1, ' ', false, KbJson::error_handler_t::replace);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string catalogueText;
    const std::string indexed = loadAndDump(data, size, LookupMode::Indexed, catalogueText);
    const std::string scanned = loadAndDump(data, size, LookupMode::LinearScan, catalogueText);
    if (indexed != scanned)
        std::abort();
    return 0;
}

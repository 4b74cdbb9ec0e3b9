// The indexed look-ups must answer exactly as the plain walks through the lists do.
#include "KbGenerator.h"
#include "KnowledgeTestSupport.h"

#include "tools/kb/KbCommands.h"

#include <sstream>

namespace
{
// One ontology and one catalogue read from strings in a single lookup mode, with the ontology's
// diagnostics kept apart from the catalogue's log.
struct Loaded
{
    Ontology ontology;
    Catalogue catalogue;
    CatalogueLoadLog log;
    std::vector<KnowledgeDiagnostic> diagnostics;
};

// The ontology is read first because the catalogue load matches each category against it; console
// printing is off so the test stays quiet.
std::unique_ptr<Loaded> loadText(const std::string& xml, const std::string& catalogueText, LookupMode mode)
{
    auto loaded = std::make_unique<Loaded>();
    loaded->ontology.lookup = mode;
    loaded->catalogue.lookup = mode;
    loaded->log.printConsole = false;
    loadOntologyFromMemory(xml.data(), xml.size(), "generated.xml", loaded->ontology, loaded->diagnostics);
    std::istringstream in(catalogueText);
    loadCatalogueFromStream(in, "generated.txt", loaded->catalogue, loaded->ontology, loaded->log);
    return loaded;
}

// Compares the whole JSON dumps, then each probe: the result codes must match, and when the
// indexed side found an entry both sides must have found the entry with the same index. ASSERT_EQ
// leaves the function at the first differing code.
void expectSameAnswers(const Loaded& indexed, const Loaded& scanned, const std::vector<std::string>& probes)
{
    EXPECT_EQ(ontologyToJson(indexed.ontology), ontologyToJson(scanned.ontology));
    EXPECT_EQ(catalogueToJson(indexed.catalogue), catalogueToJson(scanned.catalogue));
    for (const std::string& name : probes)
    {
        const CatalogueEntry* fromIndex = nullptr;
        const CatalogueEntry* fromScan = nullptr;
        ASSERT_EQ(indexed.catalogue.findEntry(name, fromIndex), scanned.catalogue.findEntry(name, fromScan)) << name;
        if (fromIndex != nullptr)
        {
            EXPECT_EQ(fromIndex->index, fromScan->index) << name;
        }
    }
}

TEST(LookupEquivalence, FixturesGiveTheSameKnowledgeEitherWay)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"lookups.xml", "lookups.txt"},    {"lookups.xml", "grouping.txt"},    {"faults.xml", "cut-short.txt"},
        {"lookups.xml", "duplicates.txt"}, {"records.xml", "pair-counts.txt"},
    };
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(std::string(pair.first) + " + " + pair.second);
        auto indexed = loadFixtures(pair.first, pair.second, LookupMode::Indexed);
        auto scanned = loadFixtures(pair.first, pair.second, LookupMode::LinearScan);
        EXPECT_EQ(ontologyToJson(indexed->ontology), ontologyToJson(scanned->ontology));
        EXPECT_EQ(catalogueToJson(indexed->catalogue), catalogueToJson(scanned->catalogue));
    }
}

TEST(LookupEquivalence, GeneratedKnowledgeBaseGivesTheSameAnswersEitherWay)
{
    // With 400 elements, exact name repeats fall at elements 97, 194, 291 and 388, upper-case
    // repeats at 89, 178, 267 and 356, and entry names repeat every 50 entries.
    const GeneratedKnowledgeBase kb = generateKnowledgeBase(400, 4000, 7);
    auto indexed = loadText(kb.ontologyXml, kb.catalogueText, LookupMode::Indexed);
    auto scanned = loadText(kb.ontologyXml, kb.catalogueText, LookupMode::LinearScan);
    // Only the ontology's diagnostics must be empty; the catalogue's log is not checked here.
    ASSERT_TRUE(indexed->diagnostics.empty()) << listDiagnostics(indexed->diagnostics);
    ASSERT_EQ(indexed->catalogue.entryCount, 4000);
    // Probes cover an empty name, the first entry, an upper-case spelling, a name no entry has,
    // and every seventh entry name.
    std::vector<std::string> probes = {"", "obj00000", "OBJ00001", "absent"};
    // Pads i to five digits as numbered does, so i = 14 gives "obj00014"; the min keeps the zero
    // count from wrapping below zero for longer numbers.
    for (int i = 0; i < 4000; i += 7)
        probes.push_back("obj" + std::string(5 - std::min<std::size_t>(5, std::to_string(i).size()), '0') +
                         std::to_string(i));
    expectSameAnswers(*indexed, *scanned, probes);

    // The generated data really exercise every path: similar-only, case-only, '&' groups, misses.
    int similarOnly = 0, caseOnly = 0, none = 0, joined = 0;
    // Sorts each entry by which look-up finds its category; exact is tried first, so similarOnly
    // counts categories found only among similar names and not ignoring case, and joined counts
    // entries whose group is named differently from their own category. Each count above 100 shows
    // seed 7 reaches that path.
    for (const auto& group : indexed->catalogue.groups())
        for (const auto& entry : group->entries)
        {
            OntologyElement* element = nullptr;
            const bool exact = indexed->ontology.findExact(entry->category) != nullptr;
            const bool similar = !exact && indexed->ontology.findSimilar(entry->category) != nullptr;
            const bool anyCase = indexed->ontology.findElementIgnoringCase(entry->category, element) == 0;
            similarOnly += similar && !anyCase;
            caseOnly += !exact && !similar && anyCase;
            none += !exact && !similar && !anyCase;
            joined += entry->category != group->name;
        }
    EXPECT_GT(similarOnly, 100);
    EXPECT_GT(caseOnly, 100);
    EXPECT_GT(none, 100);
    EXPECT_GT(joined, 100);
}
} // namespace

#include "knowledge/KnowledgeCheck.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace
{
std::string plainQuoted(const std::string& text)
{
    return "\"" + text + "\"";
}

KnowledgeDiagnostic makeDiagnostic(const std::string& file, int line, const std::string& where,
                                   const std::string& message)
{
    KnowledgeDiagnostic diagnostic;
    diagnostic.file = file;
    diagnostic.line = line;
    diagnostic.where = where;
    diagnostic.message = message;
    return diagnostic;
}

bool fileExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}
} // namespace

std::vector<KnowledgeDiagnostic> checkOntology(const Ontology& ontology, const std::string& ontologyFile)
{
    std::vector<KnowledgeDiagnostic> found;
    std::map<std::string, int> roomNames;
    for (const OntologyRoom& room : ontology.rooms)
    {
        if (++roomNames[room.name] == 2)
            found.push_back(makeDiagnostic(ontologyFile, 0, "Room " + plainQuoted(room.name), "room name used twice"));
        std::map<std::string, int> functionNames;
        for (const RoomFunction& function : room.functions)
            if (++functionNames[function.name] == 2)
                found.push_back(makeDiagnostic(
                    ontologyFile, 0, "Room " + plainQuoted(room.name) + ", Function " + plainQuoted(function.name),
                    "function name used twice in the room"));
    }
    // Both look-ups take the first element of a name: a later one of the same name is never found.
    std::map<std::string, const OntologyElement*> byName;
    std::map<std::string, const OntologyElement*> byUpperName;
    for (const auto& element : ontology.elements)
    {
        const std::string where = "Element " + plainQuoted(element->name);
        auto exact = byName.emplace(element->name, element.get());
        auto upper = byUpperName.emplace(upperCaseCopy(element->name), element.get());
        if (!exact.second)
            found.push_back(
                makeDiagnostic(ontologyFile, 0, where, "element name used twice; look-ups only find the first"));
        else if (!upper.second)
            found.push_back(
                makeDiagnostic(ontologyFile, 0, where,
                               "differs from element " + plainQuoted(upper.first->second->name) +
                                   " only in letter case; catalogue instances of either name go to the first"));
    }
    return found;
}

std::vector<KnowledgeDiagnostic> checkCatalogue(const Catalogue& catalogue, const Ontology& ontology,
                                                const CatalogueLoadLog& log, const std::string& catalogueFile,
                                                const std::string& mediaDir, bool checkCategories)
{
    std::vector<const CatalogueEntry*> entries;
    for (const auto& group : catalogue.groups())
        for (const auto& entry : group->entries)
            entries.push_back(entry.get());
    std::sort(entries.begin(), entries.end(),
              [](const CatalogueEntry* a, const CatalogueEntry* b) { return a->index < b->index; });

    std::vector<KnowledgeDiagnostic> found;
    std::map<std::string, const CatalogueEntry*> firstByName;
    const std::filesystem::path media(mediaDir);
    for (const CatalogueEntry* entry : entries)
    {
        const int line = entry->index >= 0 && static_cast<std::size_t>(entry->index) < log.entryLines.size()
                             ? log.entryLines[entry->index]
                             : 0;
        const std::string where = "entry " + plainQuoted(entry->name);
        auto report = [&](const std::string& message)
        { found.push_back(makeDiagnostic(catalogueFile, line, where, message)); };

        auto named = firstByName.emplace(entry->name, entry);
        if (!named.second)
        {
            const CatalogueEntry* other = named.first->second;
            const CatalogueEntry* first = nullptr;
            catalogue.findEntry(entry->name, first);
            const CatalogueEntry* hidden = first == entry ? other : entry;
            report("name used twice (entries " + std::to_string(other->index) + " and " + std::to_string(entry->index) +
                   "); look-up by name only finds entry " + std::to_string(first != nullptr ? first->index : -1) +
                   ", never entry " + std::to_string(hidden->index));
        }

        if (checkCategories)
        {
            const std::string category = plainQuoted(entry->category);
            const OntologyElement* exact = ontology.findExact(entry->category);
            const OntologyElement* shape = exact != nullptr ? exact : ontology.findSimilar(entry->category);
            OntologyElement* instanceOf = nullptr;
            ontology.findElementIgnoringCase(entry->category, instanceOf);
            if (shape == nullptr && instanceOf == nullptr)
                report("category " + category + " matches no ontology element: no shape codes, no instance");
            else if (shape == nullptr)
                report("category " + category + " matches element " + plainQuoted(instanceOf->name) +
                       " only by letter case: recorded as its instance, but the shape codes stay 0");
            else if (instanceOf == nullptr)
                report("category " + category + " matches element " + plainQuoted(shape->name) +
                       " only through its Similar list: shape codes taken, but no instance recorded");
            else if (exact == nullptr)
                report("category " + category + " takes its shape codes from element " + plainQuoted(shape->name) +
                       " (Similar list) but is recorded as an instance of element " + plainQuoted(instanceOf->name) +
                       " (letter case)");
            else if (instanceOf != exact)
                report("category " + category + " is recorded as an instance of element " +
                       plainQuoted(instanceOf->name) + ", which comes first ignoring letter case");
        }

        if (entry->mesh.empty())
            report("no mesh named");
        else if (!fileExists(media / "Meshes" / entry->mesh))
            report("mesh " + ((media / "Meshes" / entry->mesh).string()) + " not found");
        // The remote's model takes a fixed box mass: its mass-properties file is never opened.
        if (entry->name == kVirtualRemoteName)
            continue;
        if (entry->massFile.empty())
            report("no mass-properties file named");
        else if (!fileExists(media / "Untidy" / entry->massFile))
            report("mass-properties file " + ((media / "Untidy" / entry->massFile).string()) + " not found");
    }
    return found;
}

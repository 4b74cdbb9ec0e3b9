#pragma once

#include "knowledge/Catalogue.h"
#include "knowledge/KnowledgeDiagnostic.h"
#include "knowledge/Ontology.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// Path of a file in tests/knowledge/fixtures.
inline std::string fixture(const std::string& name)
{
    return std::string(ZELVANE_KNOWLEDGE_FIXTURES) + "/" + name;
}

/// A knowledge base loaded from fixture files into its own ontology and catalogue (not the globals).
struct LoadedKnowledge
{
    Ontology ontology;
    Catalogue catalogue;
    std::vector<KnowledgeDiagnostic> ontologyDiagnostics;
    CatalogueLoadLog log;
    bool ontologyRead = false;
    bool catalogueRead = false;
};

/// Loads `ontologyFile` (when not empty) and then `catalogueFile` (when not empty) from the fixtures, quietly.
inline std::unique_ptr<LoadedKnowledge> loadFixtures(const std::string& ontologyFile,
                                                     const std::string& catalogueFile = "",
                                                     LookupMode mode = LookupMode::Indexed)
{
    auto kb = std::make_unique<LoadedKnowledge>();
    kb->ontology.lookup = mode;
    kb->catalogue.lookup = mode;
    kb->log.printConsole = false;
    if (!ontologyFile.empty())
        kb->ontologyRead = loadOntology(fixture(ontologyFile), kb->ontology, kb->ontologyDiagnostics);
    if (!catalogueFile.empty())
        kb->catalogueRead = loadCatalogue(fixture(catalogueFile), kb->catalogue, kb->ontology, kb->log);
    return kb;
}

/// True when one diagnostic is on `line` (0: any line) and its message or place contains `text`.
inline bool hasDiagnostic(const std::vector<KnowledgeDiagnostic>& diagnostics, int line, const std::string& text)
{
    for (const KnowledgeDiagnostic& diagnostic : diagnostics)
        if ((line == 0 || diagnostic.line == line) && formatDiagnostic(diagnostic).find(text) != std::string::npos)
            return true;
    return false;
}

/// All diagnostics, one per line, for failure messages.
inline std::string listDiagnostics(const std::vector<KnowledgeDiagnostic>& diagnostics)
{
    std::string text;
    for (const KnowledgeDiagnostic& diagnostic : diagnostics)
        text += formatDiagnostic(diagnostic) + "\n";
    return text;
}

/// The element of that name (first in document order), or null.
inline const OntologyElement* elementNamed(const Ontology& ontology, const std::string& name)
{
    for (const auto& element : ontology.elements)
        if (element->name == name)
            return element.get();
    return nullptr;
}

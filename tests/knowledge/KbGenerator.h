#pragma once

#include <string>

/// A generated ontology and catalogue, as file contents.
struct GeneratedKnowledgeBase
{
    /// The ontology XML.
    std::string ontologyXml;
    /// The catalogue text.
    std::string catalogueText;
};

/// A knowledge base of `elementCount` elements and `entryCount` catalogue entries, the same for the same seed.
/// Elements carry every field with two or three records each; some names repeat exactly or differ only in letter
/// case, some similar names are shared. Entry categories mix exact names, similar names, other letter case, "&"
/// subcategories and unknown names; some entry names repeat.
GeneratedKnowledgeBase generateKnowledgeBase(int elementCount, int entryCount, unsigned seed);

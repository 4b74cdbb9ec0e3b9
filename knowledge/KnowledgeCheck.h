#pragma once

#include "knowledge/Catalogue.h"
#include "knowledge/KnowledgeDiagnostic.h"
#include "knowledge/Ontology.h"

#include <string>
#include <vector>

/// What an author should fix in a loaded ontology beyond what its reader reported: names used twice, so that
/// look-ups only ever find the first.
std::vector<KnowledgeDiagnostic> checkOntology(const Ontology& ontology, const std::string& ontologyFile);

/// What an author should fix in a loaded catalogue beyond what its reader reported: categories that match no
/// element, or only by letter case, or only through a similar name; entry names used twice; meshes missing as
/// `mediaDir/Meshes/<mesh>` and mass-properties files as `mediaDir/Untidy/<massFile>`. Category checks are left
/// out when `checkCategories` is false (the ontology could not be read). In entry order.
std::vector<KnowledgeDiagnostic> checkCatalogue(const Catalogue& catalogue, const Ontology& ontology,
                                                const CatalogueLoadLog& log, const std::string& catalogueFile,
                                                const std::string& mediaDir, bool checkCategories);

#pragma once

#include "knowledge/KnowledgeDiagnostic.h"
#include "knowledge/Ontology.h"

#include <libxml/tree.h>

#include <functional>
#include <string>
#include <vector>

/// Reads the records of a parsed ontology document, noting what it skips and why.
///
/// Texts are taken as `xmlNodeListGetString` gives them (entity references replaced, no trimming), integers as C
/// `atoi` reads them. Where the file lacks something the records need, the reader skips the record (no name, or
/// no integer child of a location, container or classification), or keeps the field's initial value, and says so.
class OntologyXmlReader
{
public:
    /// `doc` stays owned by the caller; `fileName` only labels the diagnostics.
    OntologyXmlReader(xmlDocPtr doc, std::string fileName, std::vector<KnowledgeDiagnostic>& diagnostics);

    /// Appends the rooms below the root's first `Rooms` child, from its first `Room` on, to `ontology.rooms`.
    void readOntologyRooms(xmlNodePtr root, Ontology& ontology);
    /// Appends the elements below the root's first `Elements` child, from its first `Element` on.
    void readOntologyElements(xmlNodePtr root, Ontology& ontology);
    /// Fills a fresh element from an `Element` node; false when it has no `Name` and is to be skipped.
    bool readOntologyElement(OntologyElement& element, xmlNodePtr node);
    /// Fills a fresh function from a `Function` node; false when it has no `Name` and is to be skipped.
    bool readRoomFunction(RoomFunction& function, xmlNodePtr node);
    /// Reads one action; false when valid, true when a Verb, Cardinality or Preposition word is not known.
    /// `why`, when given, receives the reason for an invalid action.
    bool readFunctionAction(FunctionAction& action, xmlNodePtr node, std::string* why = nullptr);

private:
    void report(xmlNodePtr node, const std::string& where, const std::string& message);
    /// Reads each element of the root's first `section` child from its first `item` child on; or says which is
    /// missing ("no Rooms; no rooms read", `what` naming the records).
    void forEachInSection(xmlNodePtr root, const char* section, const char* item, const char* what,
                          const std::function<void(xmlNodePtr)>& read);
    /// Appends the room of a `Room` node; one without a `Name` is skipped.
    void readOntologyRoom(xmlNodePtr node, Ontology& ontology);
    bool readText(xmlNodePtr node, std::string& text);
    std::string textOf(xmlNodePtr node, const std::string& where);
    std::int32_t integerOf(xmlNodePtr node, const std::string& where);
    bool readNamedMeasure(NamedMeasure& record, xmlNodePtr node, const std::string& where);
    bool readClassification(ElementClassification& record, xmlNodePtr node, const std::string& where);
    void readAssociation(ElementAssociation& record, xmlNodePtr node, const std::string& where);
    /// The first Association of the list (later ones are reported and ignored).
    void readAssociations(std::vector<ElementAssociation>& associations, xmlNodePtr list, const std::string& where);
    /// Says which fields an element lacks and what they keep; `fields` by the reader's field order.
    void reportMissingFields(OntologyElement& element, xmlNodePtr const* fields, xmlNodePtr node,
                             const std::string& where);
    void readItemNames(std::vector<std::string>& names, xmlNodePtr list, bool firstNameOnly, const std::string& where);

    xmlDocPtr mDoc;
    std::string mFileName;
    std::vector<KnowledgeDiagnostic>& mDiagnostics;
    std::string mRoomWhere;
};

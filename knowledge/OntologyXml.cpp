/*
 * Reads the ontology XML with libxml2 and appends its rooms and elements to an `Ontology`.
 * `loadOntology` opens a file descriptor and `loadOntologyFromMemory` takes a buffer; each parses
 * under an `XmlErrorCapture`, which turns libxml2's messages into diagnostics, and then hands the
 * tree to `readDocument`. `readDocument` runs an `OntologyXmlReader` over the Rooms section and
 * then the Elements section, and frees the tree. Problems do not stop the reading: each becomes a
 * `KnowledgeDiagnostic` with the file, the node's line and a "where" path such as `Element "Cup",
 * Aliases`, and the record is then skipped or given a default. `mRoomWhere` is set by
 * `readOntologyRooms` for each room and read by `readRoomFunction`, so functions can only be read
 * from inside that loop.
 */
#include "knowledge/OntologyXml.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Text, comment and whitespace nodes never match. Element names are compared exactly, with case,
// so "name" does not match "Name".
bool isElementNamed(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Searches only the direct children of `parent` and returns the first match, or null when there is
// none. Deeper descendants are never searched.
xmlNodePtr firstChildNamed(xmlNodePtr parent, const char* name)
{
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next)
        if (isElementNamed(child, name))
            return child;
    return nullptr;
}

// Copies the node's tag name, for use in messages and "where" paths.
std::string nodeName(xmlNodePtr node)
{
    return reinterpret_cast<const char*>(node->name);
}

// Builds the context path of a diagnostic. For example, `Element "Cup"` joined with "Aliases"
// gives `Element "Cup", Aliases`, and an empty `where` gives "Aliases" alone.
std::string joinWhere(const std::string& where, const std::string& part)
{
    return where.empty() ? part : where + ", " + part;
}

/// Collects libxml2's messages as diagnostics while a document is parsed, instead of printing them.
class XmlErrorCapture
{
public:
    // Saves libxml2's current structured and generic handlers before replacing them, so the
    // destructor can put back exactly what was there. Keep the object alive only while a parse
    // runs, because it holds references to `fileName` and `diagnostics`.
    XmlErrorCapture(const std::string& fileName, std::vector<KnowledgeDiagnostic>& diagnostics)
        : mFileName(fileName), mDiagnostics(diagnostics), mOldStructured(xmlStructuredError),
          mOldStructuredContext(xmlStructuredErrorContext), mOldGeneric(xmlGenericError),
          mOldGenericContext(xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &XmlErrorCapture::onError);
        // Generic messages would duplicate the structured ones as free text, so they are
        // discarded.
        xmlSetGenericErrorFunc(nullptr, &XmlErrorCapture::ignore);
    }
    ~XmlErrorCapture()
    {
        xmlSetStructuredErrorFunc(mOldStructuredContext, mOldStructured);
        xmlSetGenericErrorFunc(mOldGenericContext, mOldGeneric);
    }
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;

private:
    // `self` is the capture registered in the constructor. Messages are numbered by `mCount`:
    // messages 1 to 20 become diagnostics, message 21 becomes a single "further messages left out"
    // note, and messages from 22 on are dropped. A null error returns before the count is raised.
    static void onError(void* self, xmlErrorPtr error)
    {
        auto* capture = static_cast<XmlErrorCapture*>(self);
        // A broken file can raise many messages; the first few say what is wrong.
        const int limit = 20;
        if (error == nullptr || ++capture->mCount > limit + 1)
            return;
        KnowledgeDiagnostic diagnostic;
        diagnostic.file = capture->mFileName;
        diagnostic.line = error->line;
        if (capture->mCount > limit)
        {
            diagnostic.message = "XML: further messages left out";
        }
        else
        {
            std::string message = error->message != nullptr ? error->message : "unknown error";
            // libxml2 messages end in a newline, and sometimes in spaces. Trimming them keeps each
            // diagnostic on one line.
            while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
                message.pop_back();
            diagnostic.message = "XML: " + message;
        }
        capture->mDiagnostics.push_back(diagnostic);
    }
    // Matches the variadic signature of `xmlGenericErrorFunc` and does nothing.
    static void ignore(void*, const char*, ...) {}

    // A reference to the caller's string, valid only while the capture lives.
    const std::string& mFileName;
    std::vector<KnowledgeDiagnostic>& mDiagnostics;
    int mCount = 0;
    xmlStructuredErrorFunc mOldStructured;
    void* mOldStructuredContext;
    xmlGenericErrorFunc mOldGeneric;
    void* mOldGenericContext;
};
} // namespace

// Borrows `doc` and `diagnostics` without owning them. The caller frees the document after
// reading.
OntologyXmlReader::OntologyXmlReader(xmlDocPtr doc, std::string fileName, std::vector<KnowledgeDiagnostic>& diagnostics)
    : mDoc(doc), mFileName(std::move(fileName)), mDiagnostics(diagnostics)
{
}

void OntologyXmlReader::report(xmlNodePtr node, const std::string& where, const std::string& message)
{
    KnowledgeDiagnostic diagnostic;
    diagnostic.file = mFileName;
    diagnostic.line = node != nullptr ? static_cast<int>(xmlGetLineNo(node)) : 0;
    if (diagnostic.line < 0)
        diagnostic.line = 0;
    diagnostic.where = where;
    diagnostic.message = message;
    mDiagnostics.push_back(diagnostic);
}

// Returns false when the node has no children. Otherwise the children's text is joined, with
// entity references replaced because the last argument is 1, and copied into `text`. The libxml2
// buffer is freed here. `text` is left unchanged on false.
bool OntologyXmlReader::readText(xmlNodePtr node, std::string& text)
{
    xmlChar* value = xmlNodeListGetString(mDoc, node->children, 1);
    if (value == nullptr)
        return false;
    text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return true;
}

// A missing text is reported and read as an empty string; it never makes the record fail.
std::string OntologyXmlReader::textOf(xmlNodePtr node, const std::string& where)
{
    std::string text;
    if (!readText(node, text))
        report(node, where, nodeName(node) + " has no text; read as empty");
    return text;
}

// Every non-clean case is reported, and the value `readInteger` produced is kept. For example,
// "12abc" gives `TrailingText` and is read as 12. "abc" gives `NoDigits` and is read as 0.
// "99999999999" is clamped to the 32-bit range and reported with that clamped value.
std::int32_t OntologyXmlReader::integerOf(xmlNodePtr node, const std::string& where)
{
    std::string text;
    if (!readText(node, text))
    {
        report(node, where, nodeName(node) + " has no text; read as 0");
        return 0;
    }
    IntegerText how = IntegerText::Number;
    const std::int32_t value = readInteger(text.c_str(), &how);
    if (how == IntegerText::Number)
        return value;
    const std::string what = nodeName(node) + " " + inQuotes(text);
    switch (how)
    {
    case IntegerText::Number:
        break;
    case IntegerText::TrailingText:
        report(node, where, what + " has text after the number; read as " + std::to_string(value));
        break;
    case IntegerText::NoDigits:
        report(node, where, what + " is not a number; read as 0");
        break;
    case IntegerText::OutOfRange:
        report(node, where, what + " is out of the 32-bit range; read as " + std::to_string(value));
        break;
    }
    return value;
}

// Only Measure is required. Without it the record is rejected and `readList` leaves it out. A
// missing Name is only reported, and the record is kept with an empty name.
bool OntologyXmlReader::readNamedMeasure(NamedMeasure& record, xmlNodePtr node, const std::string& where)
{
    // Children in any order; a repeated one overrides the earlier.
    xmlNodePtr nameNode = nullptr;
    xmlNodePtr measureNode = nullptr;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
    {
        if (isElementNamed(child, "Name"))
            nameNode = child;
        else if (isElementNamed(child, "Measure"))
            measureNode = child;
    }
    if (measureNode == nullptr)
    {
        report(node, where, nodeName(node) + " has no Measure; skipped");
        return false;
    }
    if (nameNode != nullptr)
        record.name = textOf(nameNode, where);
    else
        report(node, where, nodeName(node) + " has no Name; name left empty");
    record.measure = integerOf(measureNode, where);
    return true;
}

// Range and Value are both required; a record without either is rejected. A range of 0 or below is
// kept but reported, because the sum of logarithms it feeds then becomes minus infinity or NaN.
bool OntologyXmlReader::readClassification(ElementClassification& record, xmlNodePtr node, const std::string& where)
{
    xmlNodePtr typeNode = nullptr;
    xmlNodePtr rangeNode = nullptr;
    xmlNodePtr valueNode = nullptr;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
    {
        if (isElementNamed(child, "Type"))
            typeNode = child;
        else if (isElementNamed(child, "Range"))
            rangeNode = child;
        else if (isElementNamed(child, "Value"))
            valueNode = child;
    }
    // Without a range the classification would change rangeLogSum by a made-up amount: leave it out.
    if (rangeNode == nullptr || valueNode == nullptr)
    {
        // When both children are missing, only Range is named in the message.
        report(node, where, nodeName(node) + " has no " + (rangeNode == nullptr ? "Range" : "Value") + "; skipped");
        return false;
    }
    if (typeNode != nullptr)
        record.type = textOf(typeNode, where);
    else
        report(node, where, nodeName(node) + " has no Type; type left empty");
    record.range = integerOf(rangeNode, where);
    record.value = integerOf(valueNode, where);
    if (record.range == 0)
        report(rangeNode, where, "Range 0 makes rangeLogSum minus infinity");
    else if (record.range < 0)
        report(rangeNode, where, "negative Range makes rangeLogSum not a number");
    return true;
}

// Fills one association from its children. Here a repeated child overrides the earlier one;
// `readOntologyElement` does the opposite and keeps the first. Every integer child that is absent
// keeps its earlier value, 0 for a fresh record. All the missing ones are listed together in one
// diagnostic.
void OntologyXmlReader::readAssociation(ElementAssociation& record, xmlNodePtr node, const std::string& where)
{
    static const char* const kIntegerNames[] = {"Strength", "Cardinality", "Orientation", "Distance", "Measure"};
    std::int32_t* const integerFields[] = {&record.strength, &record.cardinality, &record.orientation, &record.distance,
                                           &record.measure};
    xmlNodePtr objectNode = nullptr;
    xmlNodePtr contextNode = nullptr;
    // Holds one slot per name in `kIntegerNames`, in the same order as `integerFields`. The three
    // arrays must stay aligned.
    xmlNodePtr integerNodes[5] = {};
    bool anyChild = false;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // Counts any element child, including unknown tags, so an Association holding only unknown
        // tags still reports its missing integers.
        anyChild = true;
        if (isElementNamed(child, "Object"))
            objectNode = child;
        else if (isElementNamed(child, "Context"))
            contextNode = child;
        for (int i = 0; i < 5; ++i)
            if (isElementNamed(child, kIntegerNames[i]))
                integerNodes[i] = child;
    }
    if (objectNode != nullptr)
        record.object = textOf(objectNode, where);
    if (contextNode != nullptr)
        record.context = textOf(contextNode, where);
    std::string missing;
    for (int i = 0; i < 5; ++i)
    {
        if (integerNodes[i] != nullptr)
            *integerFields[i] = integerOf(integerNodes[i], where);
        else
            missing += std::string(missing.empty() ? "" : ", ") + kIntegerNames[i];
    }
    // An Association with no children at all is a valid empty record; a partial one is worth telling.
    if (anyChild && !missing.empty())
        report(node, where, "Association has no " + missing + "; read as 0");
}

// With `firstNameOnly`, each Item adds at most its first Name, which is how Similar is read.
// Without it, every Name of the Item is added, which is how CouldContain is read. Every element
// sibling from the first Item onward is read as an item, whatever its tag.
void OntologyXmlReader::readItemNames(std::vector<std::string>& names, xmlNodePtr list, bool firstNameOnly,
                                      const std::string& where)
{
    // An element with no children at all, such as `<Similar/>`, is a valid empty list and is not
    // reported.
    if (list->children == nullptr)
        return;
    // Whitespace between tags counts as content, so an indented but empty list needs an Item too.
    xmlNodePtr firstItem = firstChildNamed(list, "Item");
    if (firstItem == nullptr)
    {
        report(list, where, nodeName(list) + " has content but no Item; read as empty");
        return;
    }
    for (xmlNodePtr item = firstItem; item != nullptr; item = item->next)
    {
        if (item->type != XML_ELEMENT_NODE)
            continue;
        bool anyName = false;
        // The `anyName` check in the loop condition stops after the first Name only when
        // `firstNameOnly` is set.
        for (xmlNodePtr child = item->children; child != nullptr && !(firstNameOnly && anyName); child = child->next)
        {
            if (!isElementNamed(child, "Name"))
                continue;
            names.push_back(textOf(child, where));
            anyName = true;
        }
        if (!anyName)
            report(item, where, nodeName(item) + " has no Name; skipped");
    }
}

namespace
{
// These values index `kFieldNames` and the `fields` array of `readOntologyElement`. CountPotential
// to MicroSymmetry must stay contiguous and in the same order as `integerField`. FieldCount is the
// array size.
enum ElementField
{
    Name,
    Locations,
    Similar,
    Associations,
    Aliases,
    CouldContain,
    PotentialContainer,
    CountPotential,
    ArchetypeCountPotential,
    ScaleFactor,
    ShapeType,
    MacroSymmetry,
    MicroSymmetry,
    IsPrimitive,
    Classifications,
    FieldCount
};
// These are the exact tag names, with case. The lowercase "isPrimitive" is the tag that gets
// matched.
const char* const kFieldNames[FieldCount] = {"Name",
                                             "Locations",
                                             "Similar",
                                             "Associations",
                                             "Aliases",
                                             "CouldContain",
                                             "PotentialContainer",
                                             "CountPotential",
                                             "ArchetypeCountPotential",
                                             "ScaleFactor",
                                             "ShapeType",
                                             "MacroSymmetry",
                                             "MicroSymmetry",
                                             "isPrimitive",
                                             "Classifications"};

/// The integer fields from CountPotential to MicroSymmetry, in that order.
std::int32_t* integerField(OntologyElement& element, int field)
{
    // The pointers are indexed by `field - CountPotential`, so only the values CountPotential to
    // MicroSymmetry, which give 0 to 5, are valid.
    std::int32_t* const fields[] = {&element.countPotential, &element.archetypeCountPotential, &element.scaleFactor,
                                    &element.shapeType,      &element.macroSymmetry,           &element.microSymmetry};
    return fields[field - CountPotential];
}

/// Reads each element child of `list` (when there is a list) with `readOne(record, child)` and keeps the records
/// it accepts.
template <class Record, class ReadOne> void readList(xmlNodePtr list, std::vector<Record>& records, ReadOne readOne)
{
    // Passing null stands for an absent list and adds nothing.
    if (list == nullptr)
        return;
    for (xmlNodePtr child = list->children; child != nullptr; child = child->next)
    {
        // Each child gets a freshly built record, so a rejected child leaves nothing behind for
        // the next one.
        Record record;
        if (child->type == XML_ELEMENT_NODE && readOne(record, child))
            records.push_back(std::move(record));
    }
}
} // namespace

// Returns false only when there is no Name child; the caller then drops the element. Every other
// field is optional and is reported when absent. Lists append to whatever the element already
// holds.
bool OntologyXmlReader::readOntologyElement(OntologyElement& element, xmlNodePtr node)
{
    // Each field comes from the first child of its name, wherever it stands.
    xmlNodePtr fields[FieldCount] = {};
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        for (int i = 0; i < FieldCount; ++i)
            if (fields[i] == nullptr && isElementNamed(child, kFieldNames[i]))
                fields[i] = child;

    if (fields[Name] == nullptr)
    {
        report(node, nodeName(node), "no Name; element skipped");
        return false;
    }
    element.name = textOf(fields[Name], nodeName(node));
    const std::string where = nodeName(node) + " " + inQuotes(element.name);
    // Runs before any field is read. The integer defaults it reports, such as "left at -1" for a
    // missing ScaleFactor, are the values set in `OntologyElement`.
    reportMissingFields(element, fields, node, where);

    // Returns a reader for one named list. The inner lambda captures `listWhere` by value, so the
    // path outlives this call.
    const auto measure = [&](const char* list)
    {
        const std::string listWhere = joinWhere(where, list);
        return [this, listWhere](NamedMeasure& record, xmlNodePtr child)
        { return readNamedMeasure(record, child, listWhere); };
    };
    readList(fields[Locations], element.locations, measure("Locations"));
    if (fields[Similar] != nullptr)
        readItemNames(element.similar, fields[Similar], true, joinWhere(where, "Similar"));
    if (fields[Associations] != nullptr)
        readAssociations(element.associations, fields[Associations], joinWhere(where, "Associations"));
    // Each element child of Aliases is one alias, read from its own text. The lambda always
    // accepts, so an empty alias is kept after a report.
    readList(fields[Aliases], element.aliases,
             [this, listWhere = joinWhere(where, "Aliases")](std::string& alias, xmlNodePtr child)
             {
                 alias = textOf(child, listWhere);
                 return true;
             });
    if (fields[CouldContain] != nullptr)
        readItemNames(element.couldContain, fields[CouldContain], false, joinWhere(where, "CouldContain"));
    readList(fields[PotentialContainer], element.potentialContainers, measure("PotentialContainer"));

    for (int i = CountPotential; i <= MicroSymmetry; ++i)
        if (fields[i] != nullptr)
            *integerField(element, i) = integerOf(fields[i], where);
    // Any integer other than 0 counts as true. Text that is not a number reads as 0, so it gives
    // false.
    if (fields[IsPrimitive] != nullptr)
        element.isPrimitive = integerOf(fields[IsPrimitive], where) != 0;

    const size_t classificationsBefore = element.classifications.size();
    readList(fields[Classifications], element.classifications,
             [this, listWhere = joinWhere(where, "Classifications")](ElementClassification& record, xmlNodePtr child)
             { return readClassification(record, child, listWhere); });
    // Counts only the classifications this call added. For a fresh element the count equals
    // `classifications.size()`.
    element.classificationCount += static_cast<std::int32_t>(element.classifications.size() - classificationsBefore);
    // Recomputed over every classification the element holds, not only those just read.
    element.rangeLogSum = computeRangeLogSum(element.classifications);
    return true;
}

// Reports each field whose tag was not found. `fields` must hold FieldCount entries indexed by
// `ElementField`.
void OntologyXmlReader::reportMissingFields(OntologyElement& element, xmlNodePtr const* fields, xmlNodePtr node,
                                            const std::string& where)
{
    for (int i = 0; i < FieldCount; ++i)
    {
        if (fields[i] != nullptr)
            continue;
        std::string kept = "left empty";
        if (i >= CountPotential && i <= MicroSymmetry)
            kept = "left at " + std::to_string(*integerField(element, i));
        else if (i == IsPrimitive)
            kept = "left false";
        report(node, where, std::string("no ") + kFieldNames[i] + "; " + kept);
    }
}

// Keeps at most one association. The first Association child is read wherever it stands, and only
// the first later one is reported. A list holding only whitespace counts as content and is
// reported.
void OntologyXmlReader::readAssociations(std::vector<ElementAssociation>& associations, xmlNodePtr list,
                                         const std::string& where)
{
    if (list->children == nullptr)
        return;
    xmlNodePtr association = firstChildNamed(list, "Association");
    if (association == nullptr)
    {
        report(list, where, "Associations has content but no Association; none read");
        return;
    }
    ElementAssociation record;
    readAssociation(record, association, where);
    associations.push_back(record);
    for (xmlNodePtr later = association->next; later != nullptr; later = later->next)
        if (isElementNamed(later, "Association"))
        {
            report(later, where, "only the first Association is read; this one is ignored");
            break;
        }
}

// Returns true when a Verb, Cardinality or Preposition holds an unknown word, and sets `why` when
// given. It returns false when the action is fine. Absent children keep their NotGiven or empty
// values, and a repeated child overrides the earlier one. Words are matched with case, so "place"
// stops the action.
bool OntologyXmlReader::readFunctionAction(FunctionAction& action, xmlNodePtr node, std::string* why)
{
    // Children in document order; the first unknown word ends the action, and nothing after it is read.
    static const std::pair<const char*, ActionWordKind> kCodedChildren[] = {
        {"Verb", ActionWordKind::Verb},
        {"Cardinality", ActionWordKind::Cardinality},
        {"Preposition", ActionWordKind::Preposition}};
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // Subject and Object are plain text. A missing text leaves them empty, with no report.
        if (isElementNamed(child, "Subject"))
            readText(child, action.subject);
        else if (isElementNamed(child, "Object"))
            readText(child, action.object);
        for (const auto& [element, kind] : kCodedChildren)
        {
            if (!isElementNamed(child, element))
                continue;
            std::string text;
            readText(child, text);
            const int code = parseActionWord(kind, text);
            // Returns at once. Children after the bad one are not read, and `action` is left
            // partly filled.
            if (code < 0)
            {
                if (why != nullptr)
                    *why = std::string(element) + " " + inQuotes(text) + " is not " + actionWordChoices(kind);
                return true;
            }
            switch (kind)
            {
            case ActionWordKind::Verb:
                action.verb = static_cast<ActionVerb>(code);
                break;
            case ActionWordKind::Cardinality:
                action.cardinality = static_cast<ActionCardinality>(code);
                break;
            case ActionWordKind::Preposition:
                action.preposition = static_cast<ActionPreposition>(code);
                break;
            }
        }
    }
    return false;
}

// Reads a function's Name and its actions. The function is kept, returning true, even when it has
// no actions or stops at a bad one. It is rejected only without a Name. Paths are built from
// `mRoomWhere`, so `readOntologyRooms` must have set it for the enclosing room.
bool OntologyXmlReader::readRoomFunction(RoomFunction& function, xmlNodePtr node)
{
    xmlNodePtr nameNode = firstChildNamed(node, "Name");
    if (nameNode == nullptr)
    {
        report(node, joinWhere(mRoomWhere, "Function"), "no Name; function skipped");
        return false;
    }
    function.name = textOf(nameNode, joinWhere(mRoomWhere, "Function"));
    const std::string where = joinWhere(mRoomWhere, "Function " + inQuotes(function.name));
    xmlNodePtr firstAction = firstChildNamed(node, "Action");
    if (firstAction == nullptr)
    {
        report(node, where, "no Action; the function has no actions");
        return true;
    }
    int number = 0;
    // Numbers the actions from 1, counting every element sibling from the first Action onward. For
    // example, if action 2 of 5 has a bad Verb, action 1 is kept and the message says "action 2
    // ... the 3 after it are dropped".
    for (xmlNodePtr child = firstAction; child != nullptr; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        ++number;
        FunctionAction action;
        std::string why;
        if (readFunctionAction(action, child, &why))
        {
            int dropped = 0;
            for (xmlNodePtr later = child->next; later != nullptr; later = later->next)
                if (later->type == XML_ELEMENT_NODE)
                    ++dropped;
            report(child, joinWhere(where, "action " + std::to_string(number)),
                   why + "; this action and the " + std::to_string(dropped) + " after it are dropped");
            break;
        }
        function.actions.push_back(action);
    }
    return true;
}

// Every element sibling from the first Room onward is read as a room, whatever its tag. A room is
// kept even with no Items or Functions; it is skipped only when it has no Name.
void OntologyXmlReader::readOntologyRooms(xmlNodePtr root, Ontology& ontology)
{
    xmlNodePtr roomsNode = firstChildNamed(root, "Rooms");
    if (roomsNode == nullptr)
    {
        report(root, "", "no Rooms; no rooms read");
        return;
    }
    xmlNodePtr firstRoom = firstChildNamed(roomsNode, "Room");
    if (firstRoom == nullptr)
    {
        report(roomsNode, "Rooms", "no Room; no rooms read");
        return;
    }
    for (xmlNodePtr node = firstRoom; node != nullptr; node = node->next)
    {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        xmlNodePtr nameNode = firstChildNamed(node, "Name");
        if (nameNode == nullptr)
        {
            report(node, nodeName(node), "no Name; room skipped");
            continue;
        }
        OntologyRoom room;
        room.name = textOf(nameNode, nodeName(node));
        // Shared with `readRoomFunction` for this room's functions, and replaced for the next
        // room.
        mRoomWhere = nodeName(node) + " " + inQuotes(room.name);
        xmlNodePtr itemsNode = firstChildNamed(node, "Items");
        if (itemsNode == nullptr)
            report(node, mRoomWhere, "no Items; left empty");
        else
            for (xmlNodePtr child = itemsNode->children; child != nullptr; child = child->next)
                if (isElementNamed(child, "Item"))
                    room.items.push_back(textOf(child, joinWhere(mRoomWhere, "Items")));
        xmlNodePtr functionsNode = firstChildNamed(node, "Functions");
        if (functionsNode == nullptr)
            report(node, mRoomWhere, "no Functions; left empty");
        else
            for (xmlNodePtr child = functionsNode->children; child != nullptr; child = child->next)
            {
                RoomFunction function;
                if (isElementNamed(child, "Function") && readRoomFunction(function, child))
                    room.functions.push_back(std::move(function));
            }
        ontology.rooms.push_back(std::move(room));
    }
}

// Every element sibling from the first Element onward is read as an element, whatever its tag.
// Elements are appended to `ontology.elements` in document order.
void OntologyXmlReader::readOntologyElements(xmlNodePtr root, Ontology& ontology)
{
    xmlNodePtr elementsNode = firstChildNamed(root, "Elements");
    if (elementsNode == nullptr)
    {
        report(root, "", "no Elements; no elements read");
        return;
    }
    xmlNodePtr firstElement = firstChildNamed(elementsNode, "Element");
    if (firstElement == nullptr)
    {
        report(elementsNode, "Elements", "no Element; no elements read");
        return;
    }
    for (xmlNodePtr node = firstElement; node != nullptr; node = node->next)
    {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        // Each element is allocated on its own, so its address stays the same when the vector
        // grows.
        auto element = std::make_unique<OntologyElement>();
        if (readOntologyElement(*element, node))
            ontology.elements.push_back(std::move(element));
    }
}

namespace
{
// No network, no DTD or external entity loading: the file is read on its own. Short texts are kept inside their
// nodes (the tree is only read), which saves an allocation per text.
const int kParseOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT;

/// Reads the parsed document (or says why there is none) and frees it.
bool readDocument(xmlDocPtr doc, const std::string& fileName, Ontology& ontology,
                  std::vector<KnowledgeDiagnostic>& diagnostics)
{
    // A null `doc` means the parse failed. A document without a root element is treated the same
    // way.
    xmlNodePtr root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    if (root == nullptr)
    {
        if (doc != nullptr)
            xmlFreeDoc(doc);
        KnowledgeDiagnostic unreadable;
        unreadable.file = fileName;
        unreadable.fileUnreadable = true;
        unreadable.message = "not well-formed XML; nothing read";
        diagnostics.push_back(unreadable);
        return false;
    }
    // Rooms are read before elements. Both append to `ontology` and nothing is cleared first. The
    // result is true once there is a root, even if nothing was appended.
    OntologyXmlReader reader(doc, fileName, diagnostics);
    reader.readOntologyRooms(root, ontology);
    reader.readOntologyElements(root, ontology);
    xmlFreeDoc(doc);
    return true;
}
} // namespace

bool loadOntologyFromMemory(const char* data, std::size_t size, const std::string& fileName, Ontology& ontology,
                            std::vector<KnowledgeDiagnostic>& diagnostics)
{
    // `xmlReadMemory` takes an `int` size, so larger buffers are refused before the call.
    if (size > static_cast<std::size_t>(INT_MAX))
    {
        KnowledgeDiagnostic unreadable;
        unreadable.file = fileName;
        unreadable.fileUnreadable = true;
        unreadable.message = "too large to read";
        diagnostics.push_back(unreadable);
        return false;
    }
    xmlInitParser();
    xmlDocPtr doc = nullptr;
    {
        XmlErrorCapture capture(fileName, diagnostics);
        doc = xmlReadMemory(data, static_cast<int>(size), fileName.c_str(), nullptr, kParseOptions);
    }
    return readDocument(doc, fileName, ontology, diagnostics);
}

bool loadOntology(const std::string& path, Ontology& ontology, std::vector<KnowledgeDiagnostic>& diagnostics)
{
    // Opened here rather than by libxml2, so the path is a plain file name (never a URL) and a file that cannot
    // be opened is told apart from one that is not XML.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // `errno` is read right after `open`, before any other call could change it. The diagnostic
    // has no line.
    if (fd < 0)
    {
        KnowledgeDiagnostic diagnostic;
        diagnostic.file = path;
        diagnostic.message = std::string("cannot be read: ") + std::strerror(errno);
        diagnostic.fileUnreadable = true;
        diagnostics.push_back(diagnostic);
        return false;
    }
    xmlInitParser();
    xmlDocPtr doc = nullptr;
    {
        XmlErrorCapture capture(path, diagnostics);
        doc = xmlReadFd(fd, path.c_str(), nullptr, kParseOptions);
    }
    ::close(fd);
    return readDocument(doc, path, ontology, diagnostics);
}

// Appends to whatever `gOntology` already holds. The success flag is dropped, and an unreadable
// file shows up as a diagnostic with `fileUnreadable` set.
std::vector<KnowledgeDiagnostic> loadOntology(const std::string& path)
{
    std::vector<KnowledgeDiagnostic> diagnostics;
    loadOntology(path, gOntology, diagnostics);
    return diagnostics;
}

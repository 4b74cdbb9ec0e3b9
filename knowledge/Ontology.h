#pragma once

#include "knowledge/KnowledgeDiagnostic.h"
#include "knowledge/OntologyRooms.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/// Two strings of a catalogue entry, kept exactly as read; nothing interprets them.
struct AttributePair
{
    /// First word of the pair.
    std::string first;
    /// Second word of the pair.
    std::string second;
};

/// How an element relates to another thing (at most one per element).
struct ElementAssociation
{
    /// The associated thing's name.
    std::string object;
    /// Where the association holds, e.g. "Dining".
    std::string context;
    /// Integer codes as written in the file; 0 when absent.
    std::int32_t strength = 0;
    std::int32_t cardinality = 0;
    std::int32_t orientation = 0;
    std::int32_t distance = 0;
    std::int32_t measure = 0;
};

/// A place or container name with a weight, e.g. "Cupboard" 80.
struct NamedMeasure
{
    /// The place or container.
    std::string name;
    /// Its weight as written in the file.
    std::int32_t measure = 0;
};

/// One classification of an element: a type with a range and a value in it.
struct ElementClassification
{
    /// What is classified, e.g. "Material".
    std::string type;
    /// How many values the classification has; its logarithm goes into `rangeLogSum`.
    std::int32_t range = 0;
    /// The element's value, usually 0 .. range-1.
    std::int32_t value = 0;
};

/// A catalogue entry recorded as an instance of an element.
struct ElementInstance
{
    /// The catalogue entry's name.
    std::string objectName;
    /// A copy of the entry's pairs, in order.
    std::vector<AttributePair> attributes;
};

/// One kind of thing that can stand in a room.
struct OntologyElement
{
    /// Key of both look-ups.
    std::string name;
    /// Names of similar things; second key of the shape look-up.
    std::vector<std::string> similar;
    /// At most one record.
    std::vector<ElementAssociation> associations;
    /// Other names of the element.
    std::vector<std::string> aliases;
    /// Names of things it could contain.
    std::vector<std::string> couldContain;
    /// Things that could contain it.
    std::vector<NamedMeasure> potentialContainers;
    /// Places where it is found.
    std::vector<NamedMeasure> locations;
    /// Stored as read; -1 until read.
    std::int32_t countPotential = -1;
    /// Stored as read; 0 until read.
    std::int32_t archetypeCountPotential = 0;
    /// Stored as read; 2 makes catalogue entries of this element `scaleFlag`; -1 until read.
    std::int32_t scaleFactor = -1;
    /// Shape code copied into catalogue entries.
    std::int32_t shapeType = 0;
    /// Symmetry code copied into catalogue entries.
    std::int32_t macroSymmetry = 0;
    /// Symmetry code copied into catalogue entries.
    std::int32_t microSymmetry = 0;
    /// True when the integer read is not 0.
    bool isPrimitive = false;
    /// Number of records in `classifications`.
    std::int32_t classificationCount = 0;
    /// In document order.
    std::vector<ElementClassification> classifications;
    /// Sum of ln(range) over the classifications; 0 without any, -inf for a range 0, NaN for a negative one.
    double rangeLogSum = 0.0;
    /// Catalogue entries recorded as instances, in catalogue reading order.
    std::vector<ElementInstance> instances;
};

/// How knowledge look-ups search: through indexes (the program) or by walking the lists in order (the reference
/// that tests and benchmarks compare against).
enum class LookupMode
{
    Indexed,
    LinearScan,
};

/// The rooms and elements read from the ontology file, both in document order.
///
/// The look-ups answer exactly as a walk through `elements` in order would; indexes make them constant time.
/// The indexes follow elements appended to `elements`; an element's `name` and `similar` must not change after
/// the first look-up (call `clear` to start over). Not thread-safe: one thread loads and queries.
class Ontology
{
public:
    /// Rooms in document order.
    std::vector<OntologyRoom> rooms;
    /// Elements in document order; owned here, never moved in memory.
    std::vector<std::unique_ptr<OntologyElement>> elements;
    /// Indexed in the program; LinearScan for comparisons.
    LookupMode lookup = LookupMode::Indexed;

    /// Shape codes of the first element named `name` exactly, else of the first listing it as similar.
    /// Writes the outputs always (false and zeros without a match); returns 0 when found, 1 when not.
    int lookUpElementShape(const std::string& name, bool& scaleFlag, std::int32_t& shapeType,
                           std::int32_t& macroSymmetry, std::int32_t& microSymmetry) const;
    /// The first element whose name equals `name` with a-z taken as A-Z; returns 0 and sets `element`, or 1.
    int findElementIgnoringCase(const std::string& name, OntologyElement*& element) const;
    /// Appends a copy of `instance` to the element `findElementIgnoringCase` finds; 0 when appended, 1 when none.
    int addElementInstance(const std::string& name, const ElementInstance& instance);
    /// Removes every room and element and resets the indexes.
    void clear();
    /// The first element named exactly `name`, or null.
    const OntologyElement* findExact(const std::string& name) const;
    /// The first element whose `similar` list holds `name` exactly, or null.
    const OntologyElement* findSimilar(const std::string& name) const;

private:
    void updateIndexes() const;

    mutable std::unordered_map<std::string, std::size_t> mFirstByName;
    mutable std::unordered_map<std::string, std::size_t> mFirstBySimilar;
    mutable std::unordered_map<std::string, std::size_t> mFirstByUpperName;
    mutable std::size_t mIndexedCount = 0;
    mutable const OntologyElement* mLastIndexed = nullptr;
};

/// The process-wide ontology; empty until `loadOntology`.
extern Ontology gOntology;

/// Reads the ontology file at `path` into `gOntology`; returns what was skipped and why (empty when all is well).
std::vector<KnowledgeDiagnostic> loadOntology(const std::string& path);
/// Reads the ontology file at `path` into `ontology`, appending diagnostics; false when the file is unreadable.
bool loadOntology(const std::string& path, Ontology& ontology, std::vector<KnowledgeDiagnostic>& diagnostics);
/// Same as reading a file named `fileName` that holds `size` bytes at `data`.
bool loadOntologyFromMemory(const char* data, std::size_t size, const std::string& fileName, Ontology& ontology,
                            std::vector<KnowledgeDiagnostic>& diagnostics);

/// `gOntology.lookUpElementShape`: called by the catalogue reader with an entry's category.
int lookUpElementShape(const std::string& name, bool& scaleFlag, std::int32_t& shapeType, std::int32_t& macroSymmetry,
                       std::int32_t& microSymmetry);
/// `gOntology.addElementInstance`: called by the catalogue reader with an entry's category.
int addElementInstance(const std::string& name, const ElementInstance& instance);
/// `gOntology.findElementIgnoringCase`.
int findElementIgnoringCase(const std::string& name, OntologyElement*& element);
/// True when `name` equals one of the element's `similar` strings exactly.
bool elementListsSimilar(const OntologyElement& element, const std::string& name);

/// A copy of `text` with a-z turned into A-Z and every other byte kept, as C `toupper` does in the C locale.
std::string upperCaseCopy(const std::string& text);

/// How `readInteger` found its text.
enum class IntegerText
{
    /// Optional blanks, sign, digits, optional blanks: a clean number.
    Number,
    /// A number followed by other characters, which were ignored.
    TrailingText,
    /// No digits where the number should start: read as 0.
    NoDigits,
    /// More than 32 bits: read as the nearest 32-bit value.
    OutOfRange,
};

/// The integer C `atoi` reads from `text` (leading blanks, optional sign, digits up to the first other character;
/// 0 without digits), clamped to the 32-bit range where `atoi` would be undefined. `how`, when given, says which.
std::int32_t readInteger(const char* text, IntegerText* how = nullptr);

/// Sum of the natural logarithms of the ranges, in double precision, in order (0 for none).
double computeRangeLogSum(const std::vector<ElementClassification>& classifications);

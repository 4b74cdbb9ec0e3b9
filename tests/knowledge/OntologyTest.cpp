/*
 * Checks the ontology reader on fixture files and the look-up functions on their own. Most reading
 * tests load one fixture through loadFixtures, compare the parsed rooms and elements field by
 * field, then pin the exact number and text of the diagnostics, with hasDiagnostic matching a
 * fixture line number and a piece of the formatted message. readInteger and parseActionWord are
 * checked against literal tables, the look-up tests cover exact, similar and case-insensitive
 * matching and elements added after a query, and the last test uses the process-wide gOntology,
 * clearing it on both sides. Editing a fixture means updating the line numbers and counts that
 * refer to it.
 */
#include "KnowledgeTestSupport.h"

#include "knowledge/Ontology.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// The lists in this fixture hold whitespace but no child records, so every list of both elements
// and the room's items and functions must come out empty.
TEST(OntologyReading, WhitespaceBetweenTagsCountsAsContent)
{
    auto kb = loadFixtures("whitespace-children.xml");
    ASSERT_TRUE(kb->ontologyRead);
    ASSERT_EQ(kb->ontology.elements.size(), 2u);
    for (const auto& element : kb->ontology.elements)
    {
        SCOPED_TRACE(element->name);
        EXPECT_TRUE(element->locations.empty());
        EXPECT_TRUE(element->similar.empty());
        EXPECT_TRUE(element->associations.empty());
        EXPECT_TRUE(element->aliases.empty());
        EXPECT_TRUE(element->couldContain.empty());
        EXPECT_TRUE(element->potentialContainers.empty());
        EXPECT_TRUE(element->classifications.empty());
    }
    ASSERT_EQ(kb->ontology.rooms.size(), 1u);
    EXPECT_TRUE(kb->ontology.rooms[0].items.empty());
    EXPECT_TRUE(kb->ontology.rooms[0].functions.empty());

    // Only the lists that must hold an Item or an Association complain about their indentation.
    const auto& diagnostics = kb->ontologyDiagnostics;
    EXPECT_EQ(diagnostics.size(), 3u) << listDiagnostics(diagnostics);
    EXPECT_TRUE(hasDiagnostic(diagnostics, 10, "Similar has content but no Item"));
    EXPECT_TRUE(hasDiagnostic(diagnostics, 12, "Associations has content but no Association"));
    EXPECT_TRUE(hasDiagnostic(diagnostics, 16, "CouldContain has content but no Item"));
}

// Rooms keep document order, and after a function's first Name every child is read as an action,
// so a second Name yields an action with verb, cardinality and preposition all NotGiven.
TEST(OntologyReading, ReadsEveryElementChildFromTheFirstNamedOneOn)
{
    auto kb = loadFixtures("from-first-on.xml");
    ASSERT_TRUE(kb->ontologyRead);
    EXPECT_TRUE(kb->ontologyDiagnostics.empty()) << listDiagnostics(kb->ontologyDiagnostics);

    const auto& rooms = kb->ontology.rooms;
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0].name, "Hall");
    EXPECT_EQ(rooms[1].name, "Annex");
    EXPECT_EQ(rooms[0].items, (std::vector<std::string>{"Coat", "Hat"}));
    ASSERT_EQ(rooms[0].functions.size(), 1u);
    const auto& actions = rooms[0].functions[0].actions;
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].verb, ActionVerb::Clear);
    EXPECT_EQ(actions[1].verb, ActionVerb::NotGiven); // the second Name, read as an action
    EXPECT_EQ(actions[1].cardinality, ActionCardinality::NotGiven);
    EXPECT_EQ(actions[1].preposition, ActionPreposition::NotGiven);
    EXPECT_EQ(actions[2].verb, ActionVerb::Sort);

    ASSERT_EQ(kb->ontology.elements.size(), 2u);
    const OntologyElement& coat = *kb->ontology.elements[0];
    // Similar and CouldContain keep their items in document order.
    EXPECT_EQ(coat.similar, (std::vector<std::string>{"Jacket", "Anorak"}));
    EXPECT_EQ(coat.couldContain, (std::vector<std::string>{"Glove", "Scarf", "Key"}));
    // An element's fields come from the first child of each name, wherever it stands.
    const OntologyElement& hat = *kb->ontology.elements[1];
    EXPECT_EQ(hat.name, "Hat");
    EXPECT_EQ(hat.shapeType, 3);
    EXPECT_EQ(hat.macroSymmetry, 8);
}

// Lamp carries every record kind; Rug holds an Association read with empty object and context and
// zero strength, so an empty record is kept rather than dropped.
TEST(OntologyReading, RecordsTakeTheLaterRepeatedChildAndOnlyTheFirstAssociation)
{
    auto kb = loadFixtures("records.xml");
    ASSERT_TRUE(kb->ontologyRead);
    const OntologyElement* lamp = elementNamed(kb->ontology, "Lamp");
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(lamp->locations.size(), 2u);
    EXPECT_EQ(lamp->locations[0].name, "Office");
    EXPECT_EQ(lamp->locations[0].measure, 60);
    EXPECT_EQ(lamp->locations[1].name, "Lounge");
    EXPECT_EQ(lamp->locations[1].measure, 40);
    ASSERT_EQ(lamp->associations.size(), 1u);
    const ElementAssociation& association = lamp->associations[0];
    EXPECT_EQ(association.object, "Table");
    EXPECT_EQ(association.context, "Work");
    EXPECT_EQ(association.strength, 7);
    EXPECT_EQ(association.cardinality, 1);
    EXPECT_EQ(association.orientation, 2);
    EXPECT_EQ(association.distance, 3);
    EXPECT_EQ(association.measure, 70);
    // Texts are used as they stand, entity references replaced, blanks kept.
    EXPECT_EQ(lamp->aliases, (std::vector<std::string>{"Desk lamp", " Reading & lamp "}));
    ASSERT_EQ(lamp->potentialContainers.size(), 1u);
    EXPECT_EQ(lamp->potentialContainers[0].name, "Box");
    EXPECT_EQ(lamp->potentialContainers[0].measure, 5);
    EXPECT_EQ(lamp->countPotential, 2);
    EXPECT_EQ(lamp->archetypeCountPotential, 3);
    EXPECT_EQ(lamp->scaleFactor, 2);
    EXPECT_EQ(lamp->shapeType, 6);
    EXPECT_EQ(lamp->macroSymmetry, 8);
    EXPECT_EQ(lamp->microSymmetry, 1);
    EXPECT_TRUE(lamp->isPrimitive);
    ASSERT_EQ(lamp->classificationCount, 2);
    ASSERT_EQ(lamp->classifications.size(), 2u);
    EXPECT_EQ(lamp->classifications[0].type, "Fragility");
    EXPECT_EQ(lamp->classifications[0].range, 2);
    EXPECT_EQ(lamp->classifications[0].value, 1);
    EXPECT_EQ(lamp->classifications[1].type, "Material");
    // Ranges 2 and 3 give log 2 + log 3, which may differ from log 6 in the last bit, hence the
    // tolerant comparison.
    EXPECT_DOUBLE_EQ(lamp->rangeLogSum, std::log(6.0));

    const OntologyElement* rug = elementNamed(kb->ontology, "Rug");
    ASSERT_NE(rug, nullptr);
    ASSERT_EQ(rug->associations.size(), 1u);
    EXPECT_EQ(rug->associations[0].object, "");
    EXPECT_EQ(rug->associations[0].context, "");
    EXPECT_EQ(rug->associations[0].strength, 0);

    // The ignored second Association is worth telling the author; nothing else is.
    EXPECT_EQ(kb->ontologyDiagnostics.size(), 2u) << listDiagnostics(kb->ontologyDiagnostics);
    EXPECT_TRUE(hasDiagnostic(kb->ontologyDiagnostics, 0, "only the first Association is read"));
}

// Each Location of "Numbers" is named with the decimal text its Measure must read as, so comparing
// to_string(measure) with the name checks all sixteen in one loop; elements named Primitive… must
// be primitive exactly when the name contains "true".
TEST(OntologyReading, IntegersReadAsAtoiReadsThem)
{
    auto kb = loadFixtures("atoi.xml");
    ASSERT_TRUE(kb->ontologyRead);
    const OntologyElement* numbers = elementNamed(kb->ontology, "Numbers");
    ASSERT_NE(numbers, nullptr);
    ASSERT_EQ(numbers->locations.size(), 16u);
    for (const NamedMeasure& location : numbers->locations)
        EXPECT_EQ(std::to_string(location.measure), location.name);
    for (const auto& element : kb->ontology.elements)
        if (element->name.rfind("Primitive", 0) == 0)
        {
            EXPECT_EQ(element->isPrimitive, element->name.find("true") != std::string::npos) << element->name;
        }

    // Clean numbers pass silently; anything atoi reads only in part is reported where it stands.
    const auto& diagnostics = kb->ontologyDiagnostics;
    // Clean numbers give no diagnostic, so all nine are numbers read in part, empty, or clamped,
    // as the sample messages show.
    EXPECT_EQ(diagnostics.size(), 9u) << listDiagnostics(diagnostics);
    EXPECT_TRUE(hasDiagnostic(diagnostics, 0, "\"12abc\" has text after the number; read as 12"));
    EXPECT_TRUE(hasDiagnostic(diagnostics, 0, "\"abc\" is not a number; read as 0"));
    EXPECT_TRUE(hasDiagnostic(diagnostics, 0, "Measure has no text; read as 0"));
    EXPECT_TRUE(hasDiagnostic(diagnostics, 0, "\"99999999999\" is out of the 32-bit range; read as 2147483647"));
    EXPECT_TRUE(hasDiagnostic(diagnostics, 0, "isPrimitive \"no\" is not a number"));
}

// readInteger follows atoi: leading whitespace of all six C kinds is skipped, one sign is allowed,
// digits stop at the first other character, and leading zeros do not count toward the range.
// Out-of-range text clamps to the nearest 32-bit limit, e.g. "2147483648" gives 2147483647 and
// "-2147483649" gives INT32_MIN.
TEST(OntologyReading, ReadIntegerAgreesWithAtoiWithinRange)
{
    struct Case
    {
        const char* text;
        std::int32_t value;
        IntegerText how;
    };
    const Case cases[] = {
        {"0", 0, IntegerText::Number},
        {"17", 17, IntegerText::Number},
        {" \t\n\v\f\r-17", -17, IntegerText::Number},
        {"+17 ", 17, IntegerText::Number},
        {"--1", 0, IntegerText::NoDigits},
        {"+-1", 0, IntegerText::NoDigits},
        {"", 0, IntegerText::NoDigits},
        {"1e3", 1, IntegerText::TrailingText},
        {"12 34", 12, IntegerText::TrailingText},
        {"2147483647", 2147483647, IntegerText::Number},
        {"-2147483648", INT32_MIN, IntegerText::Number},
        {"2147483648", 2147483647, IntegerText::OutOfRange},
        {"-2147483649", INT32_MIN, IntegerText::OutOfRange},
        {"000000000000000000000042", 42, IntegerText::Number},
    };
    for (const Case& c : cases)
    {
        // Preset to Number, so each expected NoDigits, TrailingText or OutOfRange proves
        // readInteger itself wrote the kind.
        IntegerText how = IntegerText::Number;
        EXPECT_EQ(readInteger(c.text, &how), c.value) << '"' << c.text << '"';
        EXPECT_EQ(how, c.how) << '"' << c.text << '"';
        // atoi is compared only within range, since its result on overflow is undefined in C and
        // C++.
        if (how != IntegerText::OutOfRange)
        {
            EXPECT_EQ(readInteger(c.text), std::atoi(c.text)) << '"' << c.text << '"';
        }
    }
    // A null pointer reads as 0.
    EXPECT_EQ(readInteger(nullptr), 0);
}

// rangeLogSum adds log(Range) for each Classification: none leaves 0, Range 1 adds 0, Range 0
// gives minus infinity and a negative Range gives NaN, and both are kept in the field.
TEST(OntologyReading, RangeLogSumKeepsInfinityAndNotANumber)
{
    auto kb = loadFixtures("range-log.xml");
    ASSERT_TRUE(kb->ontologyRead);
    const auto& ontology = kb->ontology;
    EXPECT_EQ(elementNamed(ontology, "None")->classificationCount, 0);
    EXPECT_EQ(elementNamed(ontology, "None")->rangeLogSum, 0.0);
    // Exact equality with log 2 + log 3 holds only if the reader sums the logs rather than taking
    // the log of the product; the next line allows for the last-bit difference from log 6.
    EXPECT_EQ(elementNamed(ontology, "TwoThree")->rangeLogSum, std::log(2.0) + std::log(3.0));
    EXPECT_DOUBLE_EQ(elementNamed(ontology, "TwoThree")->rangeLogSum, std::log(6.0));
    EXPECT_EQ(elementNamed(ontology, "Zero")->rangeLogSum, -INFINITY);
    EXPECT_TRUE(std::isnan(elementNamed(ontology, "Negative")->rangeLogSum));
    EXPECT_EQ(elementNamed(ontology, "One")->rangeLogSum, 0.0);
    // Zero still counts all three Classifications, so minus infinity does not stop later ones from
    // being read.
    EXPECT_EQ(elementNamed(ontology, "Zero")->classificationCount, 3);
    EXPECT_TRUE(hasDiagnostic(kb->ontologyDiagnostics, 0, "Range 0 makes rangeLogSum minus infinity"));
    EXPECT_TRUE(hasDiagnostic(kb->ontologyDiagnostics, 0, "negative Range makes rangeLogSum not a number"));
}

// parseActionWord gives each word's position in its own list: CLEAR, PLACE, SORT are 0 to 2; ONE
// to DONT_CARE are 0 to 3; ON, AT, IN are 0 to 2; a word of another kind gives -1.
TEST(OntologyRooms, ActionWordsMatchExactly)
{
    struct Case
    {
        ActionWordKind kind;
        const char* word;
        int code;
    };
    for (const Case& c : {Case{ActionWordKind::Verb, "CLEAR", 0}, Case{ActionWordKind::Verb, "PLACE", 1},
                          Case{ActionWordKind::Verb, "SORT", 2}, Case{ActionWordKind::Cardinality, "ONE", 0},
                          Case{ActionWordKind::Cardinality, "FEW", 1}, Case{ActionWordKind::Cardinality, "MANY", 2},
                          Case{ActionWordKind::Cardinality, "DONT_CARE", 3}, Case{ActionWordKind::Preposition, "ON", 0},
                          Case{ActionWordKind::Preposition, "AT", 1}, Case{ActionWordKind::Preposition, "IN", 2},
                          Case{ActionWordKind::Verb, "ON", -1}, Case{ActionWordKind::Preposition, "SORT", -1}})
        EXPECT_EQ(parseActionWord(c.kind, c.word), c.code) << c.word;
    // Matching is exact: other letter case, a surrounding blank or newline, empty text and the
    // spaced "DONT CARE" give -1 for every kind.
    for (const std::string text : {"clear", "Place", "SORT ", " ON", "", "DONT CARE", "IN\n", "one"})
        for (ActionWordKind kind : {ActionWordKind::Verb, ActionWordKind::Cardinality, ActionWordKind::Preposition})
            EXPECT_EQ(parseActionWord(kind, text), -1) << text;
    // The choices text joins the words with commas and "or" before the last, the form the
    // diagnostics below quote.
    EXPECT_EQ(actionWordChoices(ActionWordKind::Cardinality), "ONE, FEW, MANY or DONT_CARE");
}

// A bad verb, cardinality or preposition drops that action and all later ones of its function;
// earlier actions and the function itself remain, even when no action is left, as in functions[2].
TEST(OntologyRooms, InvalidActionEndsItsFunction)
{
    auto kb = loadFixtures("actions.xml");
    ASSERT_TRUE(kb->ontologyRead);
    ASSERT_EQ(kb->ontology.rooms.size(), 1u);
    const auto& functions = kb->ontology.rooms[0].functions;
    ASSERT_EQ(functions.size(), 5u);

    // The second of three has an unknown verb: one action stays, the function stays.
    ASSERT_EQ(functions[0].actions.size(), 1u);
    const FunctionAction& clear = functions[0].actions[0];
    EXPECT_EQ(clear.verb, ActionVerb::Clear);
    EXPECT_EQ(clear.subject, "Plate");
    EXPECT_EQ(clear.cardinality, ActionCardinality::Many);
    EXPECT_EQ(clear.preposition, ActionPreposition::On);
    EXPECT_EQ(clear.object, "Table");
    EXPECT_EQ(functions[1].actions.size(), 1u); // "many" in lower case
    EXPECT_EQ(functions[2].actions.size(), 0u); // unknown preposition before a good verb

    // Sparse actions are valid: missing words stay not given; a repeated child overrides.
    ASSERT_EQ(functions[3].actions.size(), 3u);
    EXPECT_EQ(functions[3].actions[0].verb, ActionVerb::Place);
    EXPECT_EQ(functions[3].actions[0].subject, "");
    EXPECT_EQ(functions[3].actions[0].cardinality, ActionCardinality::NotGiven);
    EXPECT_EQ(functions[3].actions[1].verb, ActionVerb::NotGiven);
    const FunctionAction& last = functions[3].actions[2];
    EXPECT_EQ(last.verb, ActionVerb::Clear);
    EXPECT_EQ(last.subject, "Book");
    EXPECT_EQ(last.object, "Shelf");
    EXPECT_EQ(last.cardinality, ActionCardinality::DontCare);
    EXPECT_EQ(last.preposition, ActionPreposition::At);

    ASSERT_EQ(functions[4].actions.size(), 3u); // " SORT" with a blank is not a verb
    EXPECT_EQ(functions[4].actions[1].cardinality, ActionCardinality::Few);
    EXPECT_EQ(functions[4].actions[2].preposition, ActionPreposition::In);

    const auto& diagnostics = kb->ontologyDiagnostics;
    EXPECT_EQ(diagnostics.size(), 4u) << listDiagnostics(diagnostics);
    // The message names the function and the action number and counts what follows: action 2 of 3
    // drops itself and "the 1 after it".
    EXPECT_TRUE(hasDiagnostic(diagnostics, 0,
                              "Function \"SecondVerbInvalid\", action 2: Verb \"WIPE\" is not CLEAR, PLACE or SORT; "
                              "this action and the 1 after it are dropped"));
    EXPECT_TRUE(hasDiagnostic(diagnostics, 0, "Cardinality \"many\" is not ONE, FEW, MANY or DONT_CARE"));
    EXPECT_TRUE(hasDiagnostic(diagnostics, 0, "Preposition \"UNDER\" is not ON, AT or IN"));
}

// A missing part either skips its record, keeps the field's initial value, or reads it as 0 or
// empty, and each case is reported on its own fixture line.
TEST(OntologyReading, OpenCasesSkipOrKeepInitialValuesAndSaySo)
{
    auto kb = loadFixtures("faults.xml");
    ASSERT_TRUE(kb->ontologyRead);
    const auto& diagnostics = kb->ontologyDiagnostics;
    const std::string all = listDiagnostics(diagnostics);

    // Rooms and functions without a name are skipped; a function without actions is kept empty.
    ASSERT_EQ(kb->ontology.rooms.size(), 1u) << all;
    const OntologyRoom& bare = kb->ontology.rooms[0];
    EXPECT_EQ(bare.name, "Bare");
    ASSERT_EQ(bare.functions.size(), 2u);
    EXPECT_EQ(bare.functions[0].name, "NoActions");
    EXPECT_TRUE(bare.functions[0].actions.empty());
    EXPECT_EQ(bare.functions[1].actions.size(), 1u);
    EXPECT_TRUE(hasDiagnostic(diagnostics, 7, "Room: no Name; room skipped")) << all;
    // A room without Items is kept with an empty item list.
    EXPECT_TRUE(hasDiagnostic(diagnostics, 8, "Room \"Bare\": no Items; left empty")) << all;
    EXPECT_TRUE(hasDiagnostic(diagnostics, 11, "no Name; function skipped")) << all;
    EXPECT_TRUE(hasDiagnostic(diagnostics, 12, "no Action; the function has no actions")) << all;

    // The nameless element is skipped; the one with an empty Name is kept with an empty name.
    ASSERT_EQ(kb->ontology.elements.size(), 2u) << all;
    EXPECT_TRUE(hasDiagnostic(diagnostics, 18, "Element: no Name; element skipped")) << all;
    EXPECT_EQ(kb->ontology.elements[1]->name, "");
    EXPECT_TRUE(hasDiagnostic(diagnostics, 41, "Name has no text; read as empty")) << all;

    // sparse is the first of the two kept elements; the second is the one with an empty Name.
    const OntologyElement& sparse = *kb->ontology.elements[0];
    ASSERT_EQ(sparse.locations.size(), 2u);
    EXPECT_EQ(sparse.locations[0].name, "");
    EXPECT_EQ(sparse.locations[0].measure, 5);
    EXPECT_EQ(sparse.locations[1].name, "Hall");
    // A Location without Measure is dropped while one without Name is kept named "", so
    // locations[0] is the nameless one with measure 5.
    EXPECT_TRUE(hasDiagnostic(diagnostics, 25, "Location has no Measure; skipped")) << all;
    EXPECT_TRUE(hasDiagnostic(diagnostics, 26, "Location has no Name; name left empty")) << all;
    EXPECT_EQ(sparse.similar, (std::vector<std::string>{""}));
    EXPECT_TRUE(hasDiagnostic(diagnostics, 29, "Item has no Name; skipped")) << all;
    ASSERT_EQ(sparse.associations.size(), 1u);
    EXPECT_EQ(sparse.associations[0].object, "Table");
    EXPECT_EQ(sparse.associations[0].strength, 4);
    EXPECT_EQ(sparse.associations[0].measure, 0);
    // A partial Association is kept, each missing numeric field read as 0, and all the missing
    // ones are listed in one message.
    EXPECT_TRUE(hasDiagnostic(diagnostics, 30, "has no Cardinality, Orientation, Distance, Measure; read as 0"));
    EXPECT_EQ(sparse.aliases, (std::vector<std::string>{""}));
    EXPECT_TRUE(sparse.potentialContainers.empty());
    EXPECT_TRUE(hasDiagnostic(diagnostics, 32, "Container has no Measure; skipped")) << all;
    EXPECT_TRUE(hasDiagnostic(diagnostics, 22, "no CouldContain; left empty")) << all;
    // An absent CountPotential keeps its initial -1, unlike a ShapeType or MacroSymmetry given as
    // non-numeric or empty text, which reads as 0.
    EXPECT_EQ(sparse.countPotential, -1);
    EXPECT_TRUE(hasDiagnostic(diagnostics, 22, "no CountPotential; left at -1")) << all;
    EXPECT_EQ(sparse.scaleFactor, 2);
    EXPECT_EQ(sparse.shapeType, 0);
    EXPECT_TRUE(hasDiagnostic(diagnostics, 34, "ShapeType \"abc\" is not a number; read as 0")) << all;
    EXPECT_EQ(sparse.macroSymmetry, 0);
    EXPECT_TRUE(hasDiagnostic(diagnostics, 35, "MacroSymmetry has no text; read as 0")) << all;
    EXPECT_FALSE(sparse.isPrimitive);
    ASSERT_EQ(sparse.classificationCount, 1);
    EXPECT_EQ(sparse.classifications[0].type, "");
    EXPECT_EQ(sparse.classifications[0].range, 4);
    // Only the Classification with a Range counts, so one Range of 4 gives log 4.
    EXPECT_DOUBLE_EQ(sparse.rangeLogSum, std::log(4.0));
    EXPECT_TRUE(hasDiagnostic(diagnostics, 37, "Classification has no Range; skipped")) << all;
    // Faults in the content do not mark the file unreadable; only a file that cannot be read at
    // all does, as the next test shows.
    EXPECT_FALSE(anyFileUnreadable(diagnostics));
}

// A malformed XML file, a path that does not exist and a non-XML text file all give a false read,
// an empty ontology and a file-unreadable diagnostic.
TEST(OntologyReading, UnreadableFilesLeaveTheOntologyEmpty)
{
    for (const char* name : {"malformed.xml", "does-not-exist.xml", "empty.txt"})
    {
        SCOPED_TRACE(name);
        auto kb = loadFixtures(name);
        EXPECT_FALSE(kb->ontologyRead);
        EXPECT_TRUE(kb->ontology.rooms.empty());
        EXPECT_TRUE(kb->ontology.elements.empty());
        EXPECT_TRUE(anyFileUnreadable(kb->ontologyDiagnostics));
    }
    // The parser's own message says where the file broke.
    auto kb = loadFixtures("malformed.xml");
    EXPECT_TRUE(hasDiagnostic(kb->ontologyDiagnostics, 6, "XML: ")) << listDiagnostics(kb->ontologyDiagnostics);
}

TEST(OntologyReading, MissingSectionsAreReported)
{
    auto kb = loadFixtures("no-sections.xml");
    ASSERT_TRUE(kb->ontologyRead);
    EXPECT_TRUE(kb->ontology.rooms.empty());
    EXPECT_TRUE(kb->ontology.elements.empty());
    EXPECT_TRUE(hasDiagnostic(kb->ontologyDiagnostics, 3, "Rooms: no Room; no rooms read"));
    EXPECT_TRUE(hasDiagnostic(kb->ontologyDiagnostics, 3, "no Elements; no elements read"));
}

// The read succeeds and keeps only what the document itself spells out; the second item is the
// literal text "[]".
TEST(OntologyReading, NoExternalEntityOrDtdIsLoaded)
{
    auto kb = loadFixtures("external-entity.xml");
    ASSERT_TRUE(kb->ontologyRead) << listDiagnostics(kb->ontologyDiagnostics);
    ASSERT_EQ(kb->ontology.rooms.size(), 1u);
    EXPECT_EQ(kb->ontology.rooms[0].items, (std::vector<std::string>{"Mug", "[]"}));
    ASSERT_EQ(kb->ontology.elements.size(), 1u);
    EXPECT_EQ(kb->ontology.elements[0]->name, "Mug");
}

// lookUpElementShape returns 0 after an exact name match or, failing that, a similar-name match,
// setting the scale flag and three shape numbers from the matched element; on a miss it returns 1
// and sets false and zeros. findElementIgnoringCase never consults similar names, which is why Mug
// and Beaker find a shape but no instance element.
TEST(OntologyLookUp, ExactThenSimilarForShapesIgnoringCaseForInstances)
{
    auto kb = loadFixtures("lookups.xml");
    ASSERT_TRUE(kb->ontologyRead);
    const Ontology& ontology = kb->ontology;
    struct Case
    {
        const char* name;
        int found;
        bool scaleFlag;
        std::int32_t shapeType;
        int instanceElement; // index in elements, -1 for none
    };
    const Case cases[] = {
        {"Cup", 0, false, 11, 0},                              // exact, first of two elements named Cup
        {"Mug", 0, false, 11, -1},                             // similar only
        {"Beaker", 0, false, 11, -1},                          // listed by two elements: the first
        {"Dish", 0, true, 21, -1},    {"cUP", 1, false, 0, 0}, // letter case only
        {"Tray", 0, true, 51, 4},                              // similar of "tray", and "tray" ignoring case
        {"TRAY", 0, false, 61, 4}, // exact "TRAY", but the instance goes to the earlier "tray"
        {"Saucer", 1, false, 0, -1},  {"", 1, false, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Outputs are preset to true and -5 so the expectations show each call overwrites them,
        // also on a miss.
        bool scaleFlag = true;
        std::int32_t shapeType = -5, macroSymmetry = -5, microSymmetry = -5;
        EXPECT_EQ(ontology.lookUpElementShape(c.name, scaleFlag, shapeType, macroSymmetry, microSymmetry), c.found);
        EXPECT_EQ(scaleFlag, c.scaleFlag);
        EXPECT_EQ(shapeType, c.shapeType);
        // The fixture gives each element macro and micro symmetry one and two above its shape
        // type, so these checks show all three numbers came from the same element; 0 marks a miss.
        EXPECT_EQ(macroSymmetry, c.shapeType == 0 ? 0 : c.shapeType + 1);
        EXPECT_EQ(microSymmetry, c.shapeType == 0 ? 0 : c.shapeType + 2);
        OntologyElement* element = nullptr;
        const int result = ontology.findElementIgnoringCase(c.name, element);
        EXPECT_EQ(result, c.instanceElement < 0 ? 1 : 0);
        const OntologyElement* expected = c.instanceElement >= 0 ? ontology.elements[c.instanceElement].get() : nullptr;
        EXPECT_EQ(element, expected);
    }
    // Similar names compare with letter case: elements[2] lists "Beaker" but not "beaker".
    EXPECT_TRUE(elementListsSimilar(*ontology.elements[2], "Beaker"));
    EXPECT_FALSE(elementListsSimilar(*ontology.elements[2], "beaker"));
}

// Elements pushed straight into the vector after a query are still found, so the indexes must pick
// up additions without any rebuild call.
TEST(OntologyLookUp, IndexesFollowElementsAddedAfterAQuery)
{
    Ontology ontology;
    OntologyElement* found = nullptr;
    EXPECT_EQ(ontology.findElementIgnoringCase("x", found), 1);
    auto first = std::make_unique<OntologyElement>();
    first->name = "Chair";
    first->shapeType = 6;
    ontology.elements.push_back(std::move(first));
    bool scaleFlag = false;
    std::int32_t shape = 0, macro = 0, micro = 0;
    EXPECT_EQ(ontology.lookUpElementShape("Chair", scaleFlag, shape, macro, micro), 0);
    auto second = std::make_unique<OntologyElement>();
    second->name = "Stool";
    second->similar = {"Chair", "Seat"};
    second->shapeType = 7;
    ontology.elements.push_back(std::move(second));
    EXPECT_EQ(ontology.lookUpElementShape("Seat", scaleFlag, shape, macro, micro), 0);
    EXPECT_EQ(shape, 7);
    // An exact name wins over another element's similar name: Chair stays at shape 6 although
    // Stool, added later, lists Chair as similar.
    EXPECT_EQ(ontology.lookUpElementShape("Chair", scaleFlag, shape, macro, micro), 0);
    EXPECT_EQ(shape, 6);

    ElementInstance instance;
    instance.objectName = "stool1";
    // addElementInstance finds the element ignoring case, "STOOL" for Stool, and appends the
    // instance to its instances; after clear() no element matches and it returns 1.
    EXPECT_EQ(ontology.addElementInstance("STOOL", instance), 0);
    ASSERT_EQ(ontology.elements[1]->instances.size(), 1u);
    EXPECT_EQ(ontology.elements[1]->instances[0].objectName, "stool1");
    ontology.clear();
    EXPECT_EQ(ontology.addElementInstance("STOOL", instance), 1);
}

// Only a to z change; digits, punctuation and bytes above 127 stay as they are.
TEST(OntologyLookUp, UpperCaseCopyChangesOnlyAsciiLetters)
{
    EXPECT_EQ(upperCaseCopy("aZ09_-&\xC3\xA9x"), "AZ09_-&\xC3\xA9X");
}

// The one-argument loadOntology fills gOntology and returns its diagnostics, and the free look-up
// functions answer from gOntology; clearing it before and after keeps this test independent of the
// others.
TEST(OntologyGlobals, LoadOntologyFillsTheProcessWideOntology)
{
    gOntology.clear();
    const auto diagnostics = loadOntology(fixture("lookups.xml"));
    EXPECT_TRUE(diagnostics.empty()) << listDiagnostics(diagnostics);
    EXPECT_EQ(gOntology.elements.size(), 6u);
    bool scaleFlag = false;
    std::int32_t shape = 0, macro = 0, micro = 0;
    EXPECT_EQ(lookUpElementShape("Dish", scaleFlag, shape, macro, micro), 0);
    EXPECT_EQ(shape, 21);
    OntologyElement* element = nullptr;
    EXPECT_EQ(findElementIgnoringCase("plate", element), 0);
    ElementInstance instance;
    EXPECT_EQ(addElementInstance("PLATE", instance), 0);
    // The instance added under "PLATE" shows on the element found as "plate", so both calls reach
    // the same element of the global ontology.
    EXPECT_EQ(element->instances.size(), 1u);
    gOntology.clear();
}
} // namespace

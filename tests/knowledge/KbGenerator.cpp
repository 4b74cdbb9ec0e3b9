/*
 * Builds an ontology XML text and a catalogue text from one seeded Mersenne Twister, for the
 * look-up comparison test and the loading benchmark. Eight rooms come first, then elementCount
 * elements whose names go into `names`, then entryCount catalogue lines whose categories are drawn
 * from those names. Every random value comes from `below` in call order, so adding, removing or
 * moving one call changes every later value for the same seed.
 */
#include "KbGenerator.h"

#include <cctype>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
// Pads the number to five digits, e.g. numbered("Thing", 42) gives "Thing00042"; larger numbers
// print in full, and snprintf cuts the text at 31 characters.
std::string numbered(const char* prefix, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%05d", prefix, number);
    return text;
}

// The cast to unsigned char keeps bytes above 127 from reaching toupper or tolower as negative
// values; withCase("Thing00003", true) gives "THING00003".
std::string withCase(std::string text, bool upper)
{
    for (char& c : text)
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

GeneratedKnowledgeBase generateKnowledgeBase(int elementCount, int entryCount, unsigned seed)
{
    std::mt19937 random(seed);
    // Gives a value in [0, n) and divides by n, so n must be positive: an elementCount below 1
    // fails on the first room item.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    std::vector<std::string> names;
    GeneratedKnowledgeBase kb;
    std::string& xml = kb.ontologyXml;
    xml = "<?xml version=\"1.0\"?>\n<Ontology>\n  <Rooms>\n";
    // Room items and action subjects and objects pick Thing numbers at random, so they may name no
    // element: Thing00097 is never an element name, because element 97 takes a repeated name.
    for (int r = 0; r < 8; ++r)
    {
        xml += "    <Room>\n      <Name>" + numbered("Room", r) + "</Name>\n      <Items>";
        for (int i = 0; i < 5; ++i)
            xml += "<Item>" + numbered("Thing", below(elementCount)) + "</Item>";
        xml += "</Items>\n      <Functions>\n";
        for (int f = 0; f < 4; ++f)
        {
            xml += "        <Function><Name>" + numbered("Task", f) + "</Name>";
            for (int a = 0; a < 3; ++a)
                xml += "<Action><Verb>PLACE</Verb><Subject>" + numbered("Thing", below(elementCount)) +
                       "</Subject><Cardinality>FEW</Cardinality><Preposition>IN</Preposition><Object>" +
                       numbered("Thing", below(elementCount)) + "</Object></Action>";
            xml += "</Function>\n";
        }
        xml += "      </Functions>\n    </Room>\n";
    }
    xml += "  </Rooms>\n  <Elements>\n";
    for (int i = 0; i < elementCount; ++i)
    {
        // Now and then a name used before, exactly or in other letter case: look-ups must keep the first.
        std::string name = numbered("Thing", i);
        // Index 97, 194, … repeats an earlier name exactly; otherwise 89, 178, … repeats one in
        // upper case, and 8633, a multiple of both, takes the exact repeat. The i > 0 guards keep
        // below(0) from dividing by zero, and the picked name may itself be a repeat.
        if (i > 0 && i % 97 == 0)
            name = names[below(i)];
        else if (i > 0 && i % 89 == 0)
            name = withCase(names[below(i)], true);
        names.push_back(name);
        // Two similar names belong to each element alone, e.g. Alt00012a and Alt00012b; every
        // tenth also lists Shared((i / 10) % 100), so elements 0 and 1000 both list Shared00000.
        std::string similar = "<Item><Name>" + numbered("Alt", i) + "a</Name></Item><Item><Name>" + numbered("Alt", i) +
                              "b</Name></Item>";
        if (i % 10 == 0)
            similar += "<Item><Name>" + numbered("Shared", (i / 10) % 100) + "</Name></Item>";
        xml += "    <Element>\n      <Name>" + name + "</Name>\n      <Locations>";
        for (int l = 0; l < 2; ++l)
            xml += "<Location><Name>" + numbered("Room", below(8)) + "</Name><Measure>" + std::to_string(below(100)) +
                   "</Measure></Location>";
        xml += "</Locations>\n      <Similar>" + similar + "</Similar>\n";
        xml += "      <Associations><Association><Object>" + numbered("Thing", below(elementCount)) +
               "</Object><Context>Use</Context><Strength>" + std::to_string(below(10)) +
               "</Strength><Cardinality>1</Cardinality><Orientation>0</Orientation><Distance>" +
               std::to_string(below(5)) + "</Distance><Measure>" + std::to_string(below(100)) +
               "</Measure></Association></Associations>\n";
        xml += "      <Aliases><Alias>" + numbered("Alias", i) + "</Alias></Aliases>\n";
        xml += "      <CouldContain><Item><Name>" + numbered("Thing", below(elementCount)) +
               "</Name><Measure>2</Measure></Item></CouldContain>\n";
        xml += "      <PotentialContainer><Container><Name>" + numbered("Thing", below(elementCount)) +
               "</Name><Measure>" + std::to_string(below(100)) + "</Measure></Container></PotentialContainer>\n";
        xml += "      <CountPotential>" + std::to_string(below(10)) + "</CountPotential><ArchetypeCountPotential>1" +
               "</ArchetypeCountPotential><ScaleFactor>" + std::to_string(1 + below(2)) + "</ScaleFactor>\n";
        // ShapeType is the element's index, so a shape answer tells which element matched.
        xml += "      <ShapeType>" + std::to_string(i) + "</ShapeType><MacroSymmetry>" + std::to_string(below(9)) +
               "</MacroSymmetry><MicroSymmetry>" + std::to_string(below(9)) + "</MicroSymmetry><isPrimitive>" +
               std::to_string(below(2)) + "</isPrimitive>\n";
        xml += "      <Classifications><Classification><Type>Material</Type><Range>8</Range><Value>" +
               std::to_string(below(8)) +
               "</Value></Classification><Classification><Type>Use</Type><Range>6</Range><Value>" +
               std::to_string(below(6)) + "</Value></Classification></Classifications>\n    </Element>\n";
    }
    xml += "  </Elements>\n</Ontology>\n";

    std::string& text = kb.catalogueText;
    std::vector<std::string> entryNames;
    for (int e = 0; e < entryCount; ++e)
    {
        const int pick = below(elementCount);
        // kind splits entries by percent: 60 exact names, 8 similar names, 3 shared names, 8 upper
        // or lower case copies, 11 "&Sub" compounds, 5 Missing names no element uses, 5 Cat&Cat
        // pairs.
        const int kind = below(100);
        std::string category;
        if (kind < 60)
            category = names[pick];
        else if (kind < 68)
            category = numbered("Alt", pick) + (below(2) == 0 ? "a" : "b");
        else if (kind < 71)
            category = numbered("Shared", below(100));
        else if (kind < 79)
            category = withCase(names[pick], below(2) == 0);
        else if (kind < 90)
            category = names[pick] + "&Sub" + std::to_string(below(4));
        else if (kind < 95)
            category = numbered("Missing", below(elementCount));
        else
            category = numbered("Cat", below(50)) + "&" + numbered("Cat", below(50));
        std::string name = numbered("obj", e);
        // Every 50th entry reuses an earlier entry name, e.g. entry 50 takes one of obj00000 to
        // obj00049.
        if (e > 0 && e % 50 == 0)
            name = entryNames[below(e)];
        entryNames.push_back(name);
        // Each line holds the name, the entry index, 2, two name/value pairs, mass and mesh file
        // names, and the category last.
        text += name + " " + std::to_string(e) + " 2 colour " + numbered("c", below(20)) + " size " +
                std::to_string(below(10)) + " " + name + ".mass " + name + ".mesh " + category + "\n";
    }
    return kb;
}

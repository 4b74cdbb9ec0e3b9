#include "knowledge/Ontology.h"

#include <climits>
#include <cmath>

Ontology gOntology;

std::string upperCaseCopy(const std::string& text)
{
    // Only a-z change, whatever the process locale: the file's names are compared as the C locale would.
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool elementListsSimilar(const OntologyElement& element, const std::string& name)
{
    for (const std::string& similar : element.similar)
        if (similar == name)
            return true;
    return false;
}

void Ontology::updateIndexes() const
{
    // Elements may be appended between look-ups (tests build them by hand); anything else starts over.
    const bool lastStillThere =
        mIndexedCount == 0 || (mIndexedCount <= elements.size() && elements[mIndexedCount - 1].get() == mLastIndexed);
    if (!lastStillThere)
    {
        mFirstByName.clear();
        mFirstBySimilar.clear();
        mFirstByUpperName.clear();
        mIndexedCount = 0;
    }
    if (mIndexedCount == 0)
    {
        mFirstByName.reserve(elements.size());
        mFirstBySimilar.reserve(elements.size() * 2);
        mFirstByUpperName.reserve(elements.size());
    }
    // emplace keeps the earlier element for a key, which is the one a walk in document order meets first.
    for (std::size_t i = mIndexedCount; i < elements.size(); ++i)
    {
        const OntologyElement& element = *elements[i];
        mFirstByName.emplace(element.name, i);
        for (const std::string& similar : element.similar)
            mFirstBySimilar.emplace(similar, i);
        mFirstByUpperName.emplace(upperCaseCopy(element.name), i);
    }
    mIndexedCount = elements.size();
    mLastIndexed = elements.empty() ? nullptr : elements.back().get();
}

const OntologyElement* Ontology::findExact(const std::string& name) const
{
    if (lookup == LookupMode::LinearScan)
    {
        for (const auto& element : elements)
            if (element->name == name)
                return element.get();
        return nullptr;
    }
    updateIndexes();
    auto found = mFirstByName.find(name);
    return found == mFirstByName.end() ? nullptr : elements[found->second].get();
}

const OntologyElement* Ontology::findSimilar(const std::string& name) const
{
    if (lookup == LookupMode::LinearScan)
    {
        for (const auto& element : elements)
            if (elementListsSimilar(*element, name))
                return element.get();
        return nullptr;
    }
    updateIndexes();
    auto found = mFirstBySimilar.find(name);
    return found == mFirstBySimilar.end() ? nullptr : elements[found->second].get();
}

int Ontology::lookUpElementShape(const std::string& name, bool& scaleFlag, std::int32_t& shapeType,
                                 std::int32_t& macroSymmetry, std::int32_t& microSymmetry) const
{
    const OntologyElement* match = findExact(name);
    if (match == nullptr)
        match = findSimilar(name);
    if (match == nullptr)
    {
        scaleFlag = false;
        shapeType = 0;
        macroSymmetry = 0;
        microSymmetry = 0;
        return 1;
    }
    scaleFlag = match->scaleFactor == 2;
    shapeType = match->shapeType;
    macroSymmetry = match->macroSymmetry;
    microSymmetry = match->microSymmetry;
    return 0;
}

int Ontology::findElementIgnoringCase(const std::string& name, OntologyElement*& element) const
{
    if (elements.empty())
        return 1;
    const std::string upperName = upperCaseCopy(name);
    if (lookup == LookupMode::LinearScan)
    {
        for (const auto& candidate : elements)
            if (upperCaseCopy(candidate->name) == upperName)
            {
                element = candidate.get();
                return 0;
            }
        return 1;
    }
    updateIndexes();
    auto found = mFirstByUpperName.find(upperName);
    if (found == mFirstByUpperName.end())
        return 1;
    element = elements[found->second].get();
    return 0;
}

int Ontology::addElementInstance(const std::string& name, const ElementInstance& instance)
{
    OntologyElement* element = nullptr;
    if (findElementIgnoringCase(name, element) != 0)
        return 1;
    element->instances.push_back(instance);
    return 0;
}

void Ontology::clear()
{
    rooms.clear();
    elements.clear();
    mFirstByName.clear();
    mFirstBySimilar.clear();
    mFirstByUpperName.clear();
    mIndexedCount = 0;
    mLastIndexed = nullptr;
}

int lookUpElementShape(const std::string& name, bool& scaleFlag, std::int32_t& shapeType, std::int32_t& macroSymmetry,
                       std::int32_t& microSymmetry)
{
    return gOntology.lookUpElementShape(name, scaleFlag, shapeType, macroSymmetry, microSymmetry);
}

int addElementInstance(const std::string& name, const ElementInstance& instance)
{
    return gOntology.addElementInstance(name, instance);
}

int findElementIgnoringCase(const std::string& name, OntologyElement*& element)
{
    return gOntology.findElementIgnoringCase(name, element);
}

namespace
{
bool isCBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

std::int32_t readInteger(const char* text, IntegerText* how)
{
    IntegerText status = IntegerText::Number;
    std::int64_t value = 0;
    const char* p = text == nullptr ? "" : text;
    while (isCBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        status = IntegerText::NoDigits;
    // Accumulate in 64 bits and stop growing past the 32-bit range, so any number of digits is safe.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
        if (value > limit)
        {
            value = limit;
            status = IntegerText::OutOfRange;
        }
    }
    if (status == IntegerText::Number)
    {
        while (isCBlank(*p))
            ++p;
        if (*p != '\0')
            status = IntegerText::TrailingText;
    }
    if (how != nullptr)
        *how = status;
    return static_cast<std::int32_t>(negative ? -value : value);
}

double computeRangeLogSum(const std::vector<ElementClassification>& classifications)
{
    double sum = 0.0;
    for (const ElementClassification& classification : classifications)
        sum += std::log(static_cast<double>(classification.range));
    return sum;
}

namespace
{
struct ActionWord
{
    ActionWordKind kind;
    const char* word;
    int code;
};
const ActionWord kActionWords[] = {
    {ActionWordKind::Verb, "CLEAR", 0},
    {ActionWordKind::Verb, "PLACE", 1},
    {ActionWordKind::Verb, "SORT", 2},
    {ActionWordKind::Cardinality, "ONE", 0},
    {ActionWordKind::Cardinality, "FEW", 1},
    {ActionWordKind::Cardinality, "MANY", 2},
    {ActionWordKind::Cardinality, "DONT_CARE", 3},
    {ActionWordKind::Preposition, "ON", 0},
    {ActionWordKind::Preposition, "AT", 1},
    {ActionWordKind::Preposition, "IN", 2},
};
} // namespace

int parseActionWord(ActionWordKind kind, const std::string& text)
{
    for (const ActionWord& word : kActionWords)
        if (word.kind == kind && text == word.word)
            return word.code;
    return -1;
}

std::string actionWordChoices(ActionWordKind kind)
{
    std::vector<const char*> words;
    for (const ActionWord& word : kActionWords)
        if (word.kind == kind)
            words.push_back(word.word);
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

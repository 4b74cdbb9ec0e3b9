#include "knowledge/Catalogue.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <locale>

Catalogue gCatalogue;

namespace
{
const std::size_t kNoGroup = static_cast<std::size_t>(-1);

bool joinsGroup(const std::string& category, const std::string& groupName)
{
    if (category == groupName)
        return true;
    return category.size() > groupName.size() && category.compare(0, groupName.size(), groupName) == 0 &&
           category[groupName.size()] == '&';
}
} // namespace

std::size_t Catalogue::findGroup(const std::string& category) const
{
    if (lookup == LookupMode::LinearScan)
    {
        for (std::size_t i = 0; i < mGroups.size(); ++i)
            if (joinsGroup(category, mGroups[i]->name))
                return i;
        return kNoGroup;
    }
    // The groups a category can join are named by the whole category or by a part of it that ends right before
    // an "&"; the earliest of those that exist is the one a walk in order meets first.
    std::size_t best = kNoGroup;
    auto consider = [&](const std::string& name)
    {
        auto found = mGroupByName.find(name);
        if (found != mGroupByName.end() && found->second < best)
            best = found->second;
    };
    consider(category);
    // Only prefixes as long as some group's name can name one: a category full of "&" stays cheap.
    const std::size_t longest = std::min(category.size(), mGroupNameLengths.size());
    for (std::size_t i = 0; i < longest; ++i)
        if (category[i] == '&' && mGroupNameLengths[i])
            consider(category.substr(0, i));
    return best;
}

void Catalogue::addEntry(std::unique_ptr<CatalogueEntry> entry)
{
    std::size_t group = findGroup(entry->category);
    if (group == kNoGroup)
    {
        group = mGroups.size();
        auto founded = std::make_unique<CatalogueGroup>();
        founded->name = entry->category;
        mGroups.push_back(std::move(founded));
        mGroupByName.emplace(entry->category, group);
        if (mGroupNameLengths.size() <= entry->category.size())
            mGroupNameLengths.resize(entry->category.size() + 1, false);
        mGroupNameLengths[entry->category.size()] = true;
    }
    mByNameCurrent = false;
    mGroups[group]->entries.push_back(std::move(entry));
}

int Catalogue::findEntry(const std::string& name, const CatalogueEntry*& entry) const
{
    if (lookup == LookupMode::LinearScan)
    {
        for (const auto& group : mGroups)
            for (const auto& candidate : group->entries)
                if (candidate->name == name)
                {
                    entry = candidate.get();
                    return 0;
                }
        return 1;
    }
    if (!mByNameCurrent)
    {
        // emplace keeps the first entry of a name in group order, then entry order: the one a walk finds.
        mFirstByName.clear();
        for (const auto& group : mGroups)
            for (const auto& candidate : group->entries)
                mFirstByName.emplace(candidate->name, candidate.get());
        mByNameCurrent = true;
    }
    auto found = mFirstByName.find(name);
    if (found == mFirstByName.end())
        return 1;
    entry = found->second;
    return 0;
}

void Catalogue::clear()
{
    entryCount = 0;
    mGroups.clear();
    mGroupByName.clear();
    mGroupNameLengths.clear();
    mFirstByName.clear();
    mByNameCurrent = false;
}

CatalogueReader::CatalogueReader(std::istream& in, std::string fileName, Ontology& ontology, CatalogueLoadLog& log)
    : mIn(in), mFileName(std::move(fileName)), mOntology(ontology), mLog(log)
{
    // The blanks of the stream's locale, as its extraction operators see them, looked up once.
    const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(in.getloc());
    for (int c = 0; c < 256; ++c)
        mIsBlank[c] = ctype.is(std::ctype_base::space, static_cast<char>(c));
}

void CatalogueReader::report(int line, const std::string& where, const std::string& message)
{
    KnowledgeDiagnostic diagnostic;
    diagnostic.file = mFileName;
    diagnostic.line = line;
    diagnostic.where = where;
    diagnostic.message = message;
    mLog.diagnostics.push_back(diagnostic);
}

void CatalogueReader::skipBlanks()
{
    // The blanks that stream extraction would skip, counted here so every token knows its line. Read straight
    // from the buffer: the stream's own state is set by the extraction that follows.
    if (!mIn.good())
        return;
    std::streambuf* buffer = mIn.rdbuf();
    for (int c = buffer->sgetc(); c != std::char_traits<char>::eof(); c = buffer->snextc())
    {
        if (!mIsBlank[c])
            break;
        if (c == '\n')
            ++mLine;
    }
}

bool CatalogueReader::readWord(std::string& word)
{
    // What `in >> word` does (skip blanks, take the run of other characters, fail at the end of the file),
    // without building a sentry and looking up the locale for every word.
    skipBlanks();
    if (!mIn.good())
    {
        mIn.setstate(std::ios::failbit);
        return false;
    }
    std::streambuf* buffer = mIn.rdbuf();
    std::string token;
    char chunk[64];
    std::size_t used = 0;
    int c = buffer->sgetc();
    for (; c != std::char_traits<char>::eof() && !mIsBlank[c]; c = buffer->snextc())
    {
        if (used == sizeof chunk)
        {
            token.append(chunk, used);
            used = 0;
        }
        chunk[used++] = static_cast<char>(c);
    }
    token.append(chunk, used);
    if (c == std::char_traits<char>::eof())
        mIn.setstate(token.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
    if (token.empty())
        return false;
    word = std::move(token);
    return true;
}

int CatalogueReader::readNumber(std::int32_t& value, const CatalogueEntry& entry, const char* what)
{
    skipBlanks();
    const int line = mLine;
    int number = 0;
    if (mIn >> number)
    {
        value = number;
        return 0;
    }
    if (mIn.eof())
        return 1;
    // A token that is not a number: stream extraction cannot go on from here, so reading ends.
    const bool outOfRange = number == INT_MAX || number == INT_MIN;
    mIn.clear();
    std::string rest;
    mIn >> rest;
    mIn.setstate(std::ios::failbit);
    report(line, "entry " + inQuotes(entry.name),
           std::string(what) + (outOfRange ? " is out of the 32-bit range" : " is not a number") + " (at " +
               inQuotes(rest) + "); the entry is dropped and reading stops here");
    return 2;
}

void CatalogueReader::reportCutShort(const CatalogueEntry& entry, const char* missing)
{
    report(mEntryLine, "entry " + inQuotes(entry.name),
           std::string("cut short by the end of the file before its ") + missing +
               "; the rest keeps its initial values");
}

int CatalogueReader::readCatalogueEntry(CatalogueEntry& entry)
{
    entry.attributes.clear();
    skipBlanks();
    mEntryLine = mLine;
    readWord(entry.name);
    if (entry.name == "NotSpecified")
        return 1;

    const char* cutShortBefore = nullptr;
    auto readInteger = [&](std::int32_t& value, const char* what)
    {
        if (cutShortBefore != nullptr)
            return 0;
        const int result = readNumber(value, entry, what);
        if (result == 1)
            cutShortBefore = what;
        return result;
    };
    if (readInteger(entry.code, "code") == 2)
        return 2;
    std::int32_t pairCount = 0;
    if (readInteger(pairCount, "pair count") == 2)
        return 2;
    if (pairCount < 0)
        report(mEntryLine, "entry " + inQuotes(entry.name),
               "negative pair count " + std::to_string(pairCount) + "; no pairs read");
    // The count is never trusted for memory: pairs are appended one by one while the file lasts.
    for (std::int32_t i = 0; i < pairCount && cutShortBefore == nullptr; ++i)
    {
        AttributePair pair;
        if (!readWord(pair.first))
        {
            cutShortBefore = "attribute pairs";
            break;
        }
        if (!readWord(pair.second))
            cutShortBefore = "attribute pairs";
        entry.attributes.push_back(std::move(pair));
    }
    if (cutShortBefore == nullptr && !readWord(entry.massFile))
        cutShortBefore = "mass-properties file";
    if (mLog.printConsole || mLog.keepConsole)
    {
        std::string line = "Loading " + entry.massFile;
        if (mLog.printConsole)
        {
            line.push_back('\n');
            std::fwrite(line.data(), 1, line.size(), stdout);
            line.pop_back();
        }
        if (mLog.keepConsole)
            mLog.console.push_back(std::move(line));
    }
    if (cutShortBefore == nullptr && !readWord(entry.mesh))
        cutShortBefore = "mesh";
    if (cutShortBefore == nullptr && !readWord(entry.category))
        cutShortBefore = "category";
    if (cutShortBefore != nullptr)
        reportCutShort(entry, cutShortBefore);

    mOntology.lookUpElementShape(entry.category, entry.scaleFlag, entry.shapeType, entry.macroSymmetry,
                                 entry.microSymmetry);
    ElementInstance instance;
    instance.objectName = entry.name;
    instance.attributes = entry.attributes;
    mOntology.addElementInstance(entry.category, instance);
    return 0;
}

void loadCatalogueFromStream(std::istream& in, const std::string& fileName, Catalogue& catalogue, Ontology& ontology,
                             CatalogueLoadLog& log)
{
    CatalogueReader reader(in, fileName, ontology, log);
    // A failed stream can read nothing more, so it ends the loop as the end of the file does.
    while (!in.eof() && !in.fail())
    {
        auto entry = std::make_unique<CatalogueEntry>();
        const int result = reader.readCatalogueEntry(*entry);
        if (result == 1)
            continue;
        if (result == 2)
            break;
        entry->index = catalogue.entryCount;
        ++catalogue.entryCount;
        log.entryLines.push_back(reader.entryLine());
        catalogue.addEntry(std::move(entry));
    }
}

bool loadCatalogue(const std::string& path, Catalogue& catalogue, Ontology& ontology, CatalogueLoadLog& log)
{
    std::ifstream in(path);
    if (!in)
    {
        KnowledgeDiagnostic diagnostic;
        diagnostic.file = path;
        diagnostic.message = std::string("cannot be read: ") + std::strerror(errno);
        diagnostic.fileUnreadable = true;
        log.diagnostics.push_back(diagnostic);
        return false;
    }
    // Numbers and blanks as the C locale has them, whatever the process locale is.
    in.imbue(std::locale::classic());
    loadCatalogueFromStream(in, path, catalogue, ontology, log);
    return true;
}

std::vector<KnowledgeDiagnostic> loadCatalogue(const std::string& path)
{
    CatalogueLoadLog log;
    log.keepConsole = false;
    loadCatalogue(path, gCatalogue, gOntology, log);
    return log.diagnostics;
}

int readCatalogueEntry(std::istream& in, CatalogueEntry& entry)
{
    CatalogueLoadLog log;
    log.keepConsole = false;
    CatalogueReader reader(in, "", gOntology, log);
    return reader.readCatalogueEntry(entry);
}

void addCatalogueEntry(std::unique_ptr<CatalogueEntry> entry)
{
    gCatalogue.addEntry(std::move(entry));
}

int findCatalogueEntry(const std::string& name, const CatalogueEntry*& entry)
{
    return gCatalogue.findEntry(name, entry);
}

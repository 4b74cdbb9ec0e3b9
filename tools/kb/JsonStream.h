#pragma once

// Writes JSON as it goes, laid out exactly as nlohmann's dump(1, ' ', false, replace) lays out the same document, so
// that a large dump needs no document in memory.

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

class JsonStream
{
public:
    explicit JsonStream(std::ostream& out)
        : mOut(out), mSerializer(nlohmann::detail::output_adapter<char>(out), ' ',
                                 nlohmann::ordered_json::error_handler_t::replace)
    {
    }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    /// The next member's name, inside an object (names are ours: plain ASCII without quotes or backslashes).
    JsonStream& key(const char* name)
    {
        separate();
        mOut << '"' << name << "\": ";
        mAfterKey = true;
        return *this;
    }

    /// A number, string, boolean or small JSON value, as an array element or after `key`.
    template <class T> JsonStream& value(const T& v)
    {
        element();
        mSerializer.dump(nlohmann::ordered_json(v), false, false, 0);
        return *this;
    }

    /// An array of plain values.
    template <class T> JsonStream& list(const std::vector<T>& values)
    {
        beginArray();
        for (const T& v : values)
            value(v);
        endArray();
        return *this;
    }

private:
    void separate()
    {
        mOut << (mCounts.back()++ == 0 ? "\n" : ",\n");
        mOut << std::string(mCounts.size(), ' ');
    }
    void element()
    {
        if (mAfterKey)
            mAfterKey = false;
        else if (!mCounts.empty())
            separate();
    }
    void open(char bracket)
    {
        element();
        mOut << bracket;
        mCounts.push_back(0);
    }
    void close(char bracket)
    {
        const bool empty = mCounts.back() == 0;
        mCounts.pop_back();
        if (!empty)
            mOut << '\n' << std::string(mCounts.size(), ' ');
        mOut << bracket;
    }

    std::ostream& mOut;
    nlohmann::detail::serializer<nlohmann::ordered_json> mSerializer;
    std::vector<int> mCounts; ///< members or elements written so far, per open object or array
    bool mAfterKey = false;
};

#include "room/file/RoomFile.h"

#include "system/ErrnoText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace
{

using Json = nlohmann::json;

/// A field that does not hold what the format says; `where` is like "objects[3].position[1]".
struct FieldError
{
    std::string where;
    std::string message;
};

/// The number text for a single-precision value: the shortest that reads back into exactly `value` through a
/// double, as JSON readers read numbers.
std::string numberText(float value)
{
    // Minus zero would read back as zero (JSON readers take "-0" for an integer): the same place, another text.
    if (value == 0)
        return "0";
    char buffer[64];
    std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
    double back = 0;
    std::from_chars(buffer, end.ptr, back);
    // The shortest float text, read as a double and then rounded to float, may very rarely land on a neighbour.
    if (static_cast<float>(back) != value)
        end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value));
    return std::string(buffer, end.ptr);
}

std::string numberText(double value)
{
    char buffer[64];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end.ptr);
}

/// Why a coordinate cannot be in a room file, or nullptr.
const char* coordinateProblem(double value)
{
    if (!std::isfinite(value))
        return "not a finite number";
    if (std::fabs(value) > kRoomFileBound)
        return "outside the room (more than 10000 units from its centre)";
    return nullptr;
}

/// Why an orientation (w x y z) cannot be in a room file, or nullptr.
const char* orientationProblem(const double (&q)[4])
{
    for (double c : q)
        if (!std::isfinite(c))
            return "not a finite number";
    if (q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0)
        return "zero length (no orientation)";
    return nullptr;
}

/// The unit quaternion along q (not of zero length). One of length 1 within single precision is kept as it is,
/// so that a file written from what was read is the same file.
Ogre::Quaternion unitQuaternion(const double (&q)[4])
{
    double squares = 0;
    for (double c : q)
        squares += c * c;
    if (std::fabs(squares - 1) <= 1e-6)
        return Ogre::Quaternion(static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                                static_cast<float>(q[3]));
    // Scaled by the largest component first, so that neither huge nor tiny components overflow or vanish.
    double largest = 0;
    for (double c : q)
        largest = std::max(largest, std::fabs(c));
    double scaled[4];
    double length = 0;
    for (int i = 0; i < 4; ++i)
    {
        scaled[i] = q[i] / largest;
        length += scaled[i] * scaled[i];
    }
    length = std::sqrt(length);
    return Ogre::Quaternion(static_cast<float>(scaled[0] / length), static_cast<float>(scaled[1] / length),
                            static_cast<float>(scaled[2] / length), static_cast<float>(scaled[3] / length));
}

/// Why a name cannot be in a room file, or nullptr.
const char* nameProblem(const std::string& name)
{
    if (name.empty())
        return "empty";
    try
    {
        (void)Json(name).dump();
    }
    catch (const Json::exception&)
    {
        return "not valid UTF-8";
    }
    return nullptr;
}

/// nlohmann's message without its "[json.exception...] " tag and, for a parse error, without its own position.
std::string jsonMessage(const Json::exception& e)
{
    std::string text = e.what();
    if (!text.empty() && text[0] == '[')
    {
        const std::size_t tagEnd = text.find("] ");
        if (tagEnd != std::string::npos)
            text.erase(0, tagEnd + 2);
    }
    const std::size_t column = text.find(", column ");
    if (text.rfind("parse error at line ", 0) == 0 && column != std::string::npos)
    {
        const std::size_t colon = text.find(": ", column);
        if (colon != std::string::npos)
            text.erase(0, colon + 2);
    }
    return text;
}

/// "LINE:COLUMN" (both from 1) of the byte at 1-based offset `byte`, as a parse error gives it.
std::string lineAndColumn(const std::string& text, std::size_t byte)
{
    const std::size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            lineStart = i + 1;
        }
    }
    return std::to_string(line) + ":" + std::to_string(end - lineStart + 1);
}

const Json& field(const Json& object, const char* key, const std::string& where)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw FieldError{where, "missing"};
    return *found;
}

double number(const Json& value, const std::string& where)
{
    if (!value.is_number())
        throw FieldError{where, "not a number"};
    return value.get<double>();
}

/// An array of exactly `count` numbers.
void numbers(const Json& value, const std::string& where, double* out, std::size_t count, const char* what)
{
    if (!value.is_array() || value.size() != count)
        throw FieldError{where, std::string("not ") + what};
    for (std::size_t i = 0; i < count; ++i)
        out[i] = number(value[i], where + "[" + std::to_string(i) + "]");
}

RoomObjectRecord readObject(const Json& value, const std::string& where)
{
    if (!value.is_object())
        throw FieldError{where, "not an object"};
    RoomObjectRecord object;

    const Json& name = field(value, "name", where + ".name");
    if (!name.is_string())
        throw FieldError{where + ".name", "not a string"};
    object.name = name.get<std::string>();
    if (const char* problem = nameProblem(object.name))
        throw FieldError{where + ".name", problem};

    const std::string positionWhere = where + ".position";
    double position[3];
    numbers(field(value, "position", positionWhere), positionWhere, position, 3, "an array of 3 numbers (x y z)");
    for (int i = 0; i < 3; ++i)
        if (const char* problem = coordinateProblem(position[i]))
            throw FieldError{positionWhere + "[" + std::to_string(i) + "]", numberText(position[i]) + " is " + problem};
    object.position = Ogre::Vector3(static_cast<float>(position[0]), static_cast<float>(position[1]),
                                    static_cast<float>(position[2]));

    const std::string orientationWhere = where + ".orientation";
    double q[4];
    numbers(field(value, "orientation", orientationWhere), orientationWhere, q, 4,
            "an array of 4 numbers (quaternion w x y z)");
    if (const char* problem = orientationProblem(q))
        throw FieldError{orientationWhere, problem};
    object.orientation = unitQuaternion(q);

    const Json& gravity = field(value, "gravity", where + ".gravity");
    if (!gravity.is_boolean())
        throw FieldError{where + ".gravity", "not true or false"};
    object.gravity = gravity.get<bool>();
    return object;
}

RoomRecord readRoom(const Json& document)
{
    if (!document.is_object())
        throw FieldError{"", "not a JSON object (a room file holds {\"version\": ..., \"objects\": [...]})"};
    const Json& version = field(document, "version", "version");
    if (!version.is_number_integer())
        throw FieldError{"version", "not a whole number"};
    if (!version.is_number_unsigned() || version.get<std::uint64_t>() != static_cast<std::uint64_t>(kRoomFileVersion))
        throw FieldError{"version", version.dump() + " is not a version this program reads (it reads " +
                                        std::to_string(kRoomFileVersion) + ")"};

    const Json& objects = field(document, "objects", "objects");
    if (!objects.is_array())
        throw FieldError{"objects", "not an array"};
    RoomRecord record;
    record.objects.reserve(objects.size());
    std::unordered_map<std::string, std::size_t> indexByName;
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        const std::string where = "objects[" + std::to_string(i) + "]";
        RoomObjectRecord object = readObject(objects[i], where);
        const auto [first, added] = indexByName.emplace(object.name, i);
        if (!added)
            throw FieldError{where + ".name",
                             Json(object.name).dump() + " is already objects[" + std::to_string(first->second) + "]"};
        record.objects.push_back(std::move(object));
    }
    return record;
}

RoomFileRead unreadable(std::string error)
{
    RoomFileRead read;
    read.outcome = RoomFileRead::Outcome::Unreadable;
    read.error = std::move(error);
    return read;
}

/// Why one object cannot be in a room file ("position[1]: not a finite number"), or empty. Names given twice are
/// the caller's to find.
std::string objectProblem(const RoomObjectRecord& object)
{
    if (const char* problem = nameProblem(object.name))
        return std::string("name: ") + problem;
    for (int i = 0; i < 3; ++i)
        if (const char* problem = coordinateProblem(object.position[i]))
            return "position[" + std::to_string(i) + "]: " + numberText(object.position[i]) + " is " + problem;
    const double q[4] = {object.orientation.w, object.orientation.x, object.orientation.y, object.orientation.z};
    if (const char* problem = orientationProblem(q))
        return std::string("orientation: ") + problem;
    return {};
}

} // namespace

bool RoomObjectRecord::operator==(const RoomObjectRecord& other) const
{
    return name == other.name && position == other.position && orientation == other.orientation &&
           gravity == other.gravity;
}

std::string writeRoomJson(const RoomRecord& record)
{
    std::string text = "{\n  \"version\": " + std::to_string(kRoomFileVersion) + ",\n  \"objects\": [";
    const char* separator = "\n";
    for (const RoomObjectRecord& object : record.objects)
    {
        text += separator;
        separator = ",\n";
        // Replaced, not thrown: a name that is not UTF-8 is refused before saving (roomRecordProblem).
        text += "    {\"name\": " + Json(object.name).dump(-1, ' ', false, Json::error_handler_t::replace);
        text += ", \"position\": [" + numberText(object.position.x) + ", " + numberText(object.position.y) + ", " +
                numberText(object.position.z) + "]";
        text += ", \"orientation\": [" + numberText(object.orientation.w) + ", " + numberText(object.orientation.x) +
                ", " + numberText(object.orientation.y) + ", " + numberText(object.orientation.z) + "]";
        text += std::string(", \"gravity\": ") + (object.gravity ? "true" : "false") + "}";
    }
    text += record.objects.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

RoomFileRead parseRoomJson(const std::string& text, const std::string& source)
{
    try
    {
        Json document;
        try
        {
            document = Json::parse(text);
        }
        catch (const Json::parse_error& e)
        {
            return unreadable(source + ":" + lineAndColumn(text, e.byte) + ": not JSON: " + jsonMessage(e));
        }
        catch (const Json::exception& e)
        {
            // A number too large for a double; nlohmann gives no position for it.
            return unreadable(source + ": not JSON: " + jsonMessage(e));
        }
        RoomFileRead read;
        read.outcome = RoomFileRead::Outcome::Read;
        read.record = readRoom(document);
        return read;
    }
    catch (const FieldError& e)
    {
        return unreadable(source + ": " + (e.where.empty() ? "" : e.where + ": ") + e.message);
    }
    catch (const std::exception& e)
    {
        return unreadable(source + ": cannot be read: " + e.what());
    }
}

RoomFileRead readRoomFile(const std::string& path)
{
    // Not blocking: a named pipe in the file's place must not hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        if (error == ENOENT)
        {
            RoomFileRead read;
            read.outcome = RoomFileRead::Outcome::Missing;
            read.error = path + ": no such file";
            return read;
        }
        return unreadable(path + ": cannot be opened: " + errnoText(error));
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat status;
    if (::fstat(fd, &status) != 0)
    {
        const int error = errno;
        return unreadable(path + ": cannot be examined: " + errnoText(error));
    }
    if (!S_ISREG(status.st_mode))
        return unreadable(path + ": not a regular file");

    std::string text;
    try
    {
        text.reserve(static_cast<std::size_t>(status.st_size));
        char buffer[65536];
        for (;;)
        {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            const int error = errno;
            if (got < 0 && error == EINTR)
                continue;
            if (got < 0)
                return unreadable(path + ": cannot be read: " + errnoText(error));
            if (got == 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    catch (const std::exception&)
    {
        return unreadable(path + ": too large to read");
    }
    return parseRoomJson(text, path);
}

std::string roomRecordProblem(const RoomRecord& record)
{
    std::unordered_map<std::string, std::size_t> indexByName;
    for (std::size_t i = 0; i < record.objects.size(); ++i)
    {
        const RoomObjectRecord& object = record.objects[i];
        const std::string where = "objects[" + std::to_string(i) + "].";
        const std::string problem = objectProblem(object);
        if (!problem.empty())
            return where + problem;
        const auto [first, added] = indexByName.emplace(object.name, i);
        if (!added)
            return where + "name: " + Json(object.name).dump() + " is already objects[" +
                   std::to_string(first->second) + "]";
    }
    return {};
}

std::vector<std::string> dropUnsaveableObjects(RoomRecord& record)
{
    std::vector<std::string> dropped;
    std::unordered_map<std::string, std::size_t> seen;
    std::vector<RoomObjectRecord> kept;
    kept.reserve(record.objects.size());
    for (RoomObjectRecord& object : record.objects)
    {
        std::string problem = objectProblem(object);
        if (problem.empty() && !seen.emplace(object.name, kept.size()).second)
            problem = "name: given to an earlier object too";
        if (!problem.empty())
        {
            dropped.push_back(object.name + ": " + problem);
            continue;
        }
        kept.push_back(std::move(object));
    }
    record.objects = std::move(kept);
    return dropped;
}

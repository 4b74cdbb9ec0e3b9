#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// What an action does. NotGiven marks an action whose Verb child is absent.
enum class ActionVerb : std::int32_t
{
    NotGiven = -1,
    Clear = 0,
    Place = 1,
    Sort = 2,
};

/// How many things an action concerns. NotGiven marks an action whose Cardinality child is absent.
enum class ActionCardinality : std::int32_t
{
    NotGiven = -1,
    One = 0,
    Few = 1,
    Many = 2,
    DontCare = 3,
};

/// The relation word of an action. NotGiven marks an action whose Preposition child is absent.
enum class ActionPreposition : std::int32_t
{
    NotGiven = -1,
    On = 0,
    At = 1,
    In = 2,
};

/// One step of a room function, e.g. PLACE MANY "plate" IN "cupboard".
struct FunctionAction
{
    /// Clear, place or sort.
    ActionVerb verb = ActionVerb::NotGiven;
    /// Text of Subject; empty when absent.
    std::string subject;
    /// One, few, many or any number.
    ActionCardinality cardinality = ActionCardinality::NotGiven;
    /// Text of Object; empty when absent.
    std::string object;
    /// On, at or in.
    ActionPreposition preposition = ActionPreposition::NotGiven;
};

/// A task performed in a room: a named sequence of actions.
struct RoomFunction
{
    /// The task's name, e.g. "ClearTable".
    std::string name;
    /// The valid actions in document order, up to the first invalid one.
    std::vector<FunctionAction> actions;
};

/// A room of the ontology with the items it holds and the tasks done in it.
struct OntologyRoom
{
    /// The room's name, e.g. "Kitchen".
    std::string name;
    /// Names of the items the room holds, in document order.
    std::vector<std::string> items;
    /// The room's tasks in document order.
    std::vector<RoomFunction> functions;
};

/// The coded words of an action.
enum class ActionWordKind
{
    Verb,        ///< "CLEAR" 0, "PLACE" 1, "SORT" 2
    Cardinality, ///< "ONE" 0, "FEW" 1, "MANY" 2, "DONT_CARE" 3
    Preposition, ///< "ON" 0, "AT" 1, "IN" 2
};
/// The code of a word of that kind; any other text (case matters) -1.
int parseActionWord(ActionWordKind kind, const std::string& text);
/// The words of a kind for people, e.g. "CLEAR, PLACE or SORT".
std::string actionWordChoices(ActionWordKind kind);

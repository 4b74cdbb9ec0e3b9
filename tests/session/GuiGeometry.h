#pragma once

// Where the inventory's pieces are on the screen, as the program's "gui" log lines give them: for tests that point
// a replayed remote at an item or at Add.

#include "tests/session/Rect.h"
#include "tests/session/TraceScript.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>

/// The Add button and the listed items, from the first block of "gui" lines of an engine log.
struct GuiGeometry
{
    Rect add;
    std::map<std::string, Rect> items;

    static GuiGeometry fromLog(const std::string& log)
    {
        GuiGeometry geometry;
        std::istringstream in(log);
        std::string line;
        bool seenAdd = false;
        while (std::getline(in, line))
        {
            const std::size_t at = line.find("Zelvane: gui ");
            if (at == std::string::npos)
                continue;
            const std::string rest = line.substr(at + 13);
            char name[64];
            Rect r;
            if (std::sscanf(rest.c_str(), "Add at %d %d %d %d", &r.x, &r.y, &r.w, &r.h) == 4)
            {
                if (seenAdd)
                    break;
                seenAdd = true;
                geometry.add = r;
            }
            else if (std::sscanf(rest.c_str(), "item %63s at %d %d %d %d", name, &r.x, &r.y, &r.w, &r.h) == 5)
                geometry.items[name] = r;
        }
        return geometry;
    }
    /// The names of the items listed.
    std::set<std::string> names() const
    {
        std::set<std::string> result;
        for (const auto& item : items)
            result.insert(item.first);
        return result;
    }
};

/// Trace steps that add these items from the inventory, one after the other: aim at the item, A, aim at Add, A.
/// Name them lowest on the list first: taking an item off the list moves the ones below it up.
inline trace::TraceScript& addFromInventory(trace::TraceScript& trace, const GuiGeometry& gui,
                                            std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        const Rect item = gui.items.at(name);
        trace.aim({item.centreX(), item.centreY()}).press("A");
        trace.aim({gui.add.centreX(), gui.add.centreY()}).press("A");
    }
    return trace;
}

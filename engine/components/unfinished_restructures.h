#pragma once

// A restructure builds a table's successor under a name of its own, made of
// "~", the table's name cut to leave room for the rest, "~" and a number,
// and gives it the table's name only once it is whole
// (TRZTable::RestructureTable). A successor still under such a name while
// no other process has the file open was left by a restructure that was
// cut short: it holds a part of the records at most, and the table it was
// meant for is as it was before. While others have the file open, one of
// them may be building it, with the successor closed at times.

#include <string>

namespace rz {

class TRZDatabase;

// A name for a new successor of `table_name`, within the longest table name.
std::string NewSuccessorName(const std::string& table_name);
// Whether the name is "~", a name, "~" and digits: that of a successor.
bool IsRestructureSuccessor(const std::string& table_name);
// Drops the successors the database's file holds when no other process
// has the file open, except those that cannot be read; an open for reading
// only leaves them. Never raises.
void DropUnfinishedRestructures(TRZDatabase& database);

}  // namespace rz

#pragma once
// The library's members as the one searchable list every window that looks a member up
// is built on. In key order it is a KeyedList: a page at a time, a row by its key, the
// first row whose first list field starts with what was typed (the editor's member
// drop-down). Search gives the members a text names, best first (the desk's search
// box). Either way each call asks the database anew on an index, so a member another
// desk stored is found at once, and no call reads the table whole at any size.
//
// Search needs the desk's columns (the card, the address) and the folded-name indexes of
// an upgraded database; the key-order reads need only the list fields.

#include "database/KeyedList.h"

#include <string>

namespace db {

class MemberList : public KeyedList {
public:
    static constexpr int kLimit = 50;

    // A member Search found, as read (UTF-8): made into texts only for the rows shown.
    struct Found {
        qint64 id = 0;
        std::string name, surname, card, address;
    };

    // Search asks the connection given here, or the one the list was last opened on.
    explicit MemberList(Connection* connection = nullptr) : searchOn_(connection) {}
    // The members' table ("Clan") in key order, as KeyedList::Open.
    void Open(Connection* connection, const QString& table, const QString& keyField, const QStringList& listFields) override;

    // The members whose surname or name begins with the text, or whose card it is, at
    // most kLimit, best first: the card's owner, then surnames, then names. Case and the
    // Serbian letters are ignored ("sasa" finds "Saša", "dj" finds "đ", "c" finds "č"
    // and "ć"); two words look for a surname and a name, in either order. None for an
    // empty text. Reads the members found and nothing else (no schema: the columns are
    // the desk's). Throws db::Error when the database fails or lacks the desk's columns.
    std::vector<Found> Search(const QString& text);

private:
    struct Texts {
        std::string card, byWords[2][2];  // the surnames and the names, by one word or two
    };
    const Texts& texts(engine::Session& s);

    Connection* searchOn_;  // apart from the open list's: Search needs no opening
    // Written once per engine (file, server), since the folded expressions are long.
    Texts texts_[2];
};

}  // namespace db

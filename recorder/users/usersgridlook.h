#pragma once

#include <QtGlobal>

// How a cell of the users window's list is drawn; colours are 0x00BBGGRR.
struct UsersGridLook
{
    quint32 background = 0;
    quint32 text = 0;
    bool bold = false;

    friend bool operator==(const UsersGridLook&, const UsersGridLook&) = default;
};

// The cell of the 0-based `row`: the selected row light yellow with a bold navy font, the others
// alternating by record number (odd numbers, the first row among them, blue-grey; even beige).
UsersGridLook usersGridLook(int row, bool selected);

#include "recorder/users/usersgridlook.h"

namespace {

constexpr quint32 kSelectedBackground = 0xA9EBFE;
constexpr quint32 kNavy = 0x800000;
constexpr quint32 kOddBackground = 0xEDDAC9;
constexpr quint32 kEvenBackground = 0xF5EBE2;
constexpr quint32 kBlack = 0x000000;

} // namespace

UsersGridLook usersGridLook(int row, bool selected)
{
    if (selected)
        return {kSelectedBackground, kNavy, true};
    const int recordNumber = row + 1;
    return {recordNumber % 2 != 0 ? kOddBackground : kEvenBackground, kBlack, false};
}

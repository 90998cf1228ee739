#pragma once

// Trelvo's first start in a folder without 4rd.mdb, after the start-up error box has said so.
namespace trelvo {

// Asks whether to make a new, empty address book in the working folder, to make one with the
// contacts of vCard or CSV files, or to quit, and makes the file as "contactdb create" does,
// with the DatabasePassword setting. A cancelled file dialog or a failure (shown in the error
// box; no file is left) asks again. True when 4rd.mdb was made, false when the user quit.
bool offerNewAddressBook();

} // namespace trelvo

// SPDX-License-Identifier: MIT
// The exit statuses of vornix.
#ifndef VORNIX_EXIT_STATUS_H_
#define VORNIX_EXIT_STATUS_H_

// bitmap.inc is complete, and so are the messages.
inline constexpr int kStatusOk = 0;
// No file was named: the usage text is printed and nothing else is done.
inline constexpr int kStatusUsage = 1;
// bitmap.inc could not be written; it holds its previous content.
inline constexpr int kStatusNotWritten = 2;
// bitmap.inc is complete, but messages for standard output were lost.
inline constexpr int kStatusMessagesLost = 3;

#endif  // VORNIX_EXIT_STATUS_H_

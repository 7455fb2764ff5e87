// talomir --check-donation [--url URL] [--ca FILE]: one donation fetch exactly as the game makes it at
// start-up (with its retries), without a window or audio, for whoever runs a donation endpoint.
//
// The address, secret and CA file come from the same settings as the game's (DonationSettings); --url and
// --ca replace the address and the CA file. Nothing is stored: the preferences are only read (for the
// installation identifier; a new one is made for the run when there is none).
//
// Prints one JSON object on standard output: whether the reply was accepted, how the fetch ended, the
// number of requests made, and the title, appeal and entries as the panel would show them. The log lines
// go to standard error. Exit status: 0 accepted, 3 a reply came and was rejected (any reason, placeType -1
// included), 4 no reply after the retries, 1 no usable address (none, not https, or a host or port that
// cannot be, such as [1.2.3.4] or port 0), with the reason.
#pragma once

#include <optional>
#include <string>

int RunCheckDonation(const std::optional<std::string>& url, const std::optional<std::string>& caFile);

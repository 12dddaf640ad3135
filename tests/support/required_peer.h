#pragma once

#include <gtest/gtest.h>

#include <string>

namespace corvane::test {

// Whether a missing peer (a program or device that a test works against) fails the test
// instead of skipping it. scripts/run-tests sets CORVANE_REQUIRE_PEERS=1, since its set-up
// installs every peer: there a skip would only hide that a suite did not run.
bool PeersRequired();

// Whether a program of that name is found on PATH.
bool ProgramOnPath(const std::string& name);

}  // namespace corvane::test

// Ends the current test when present is false: skipped, saying what is missing, or failed where
// peers are required. Usable in a test body and in SetUp.
#define CORVANE_REQUIRE_PEER(present, what)                                                  \
  if (present) {                                                                             \
  } else if (::corvane::test::PeersRequired())                                               \
    FAIL() << what << " (a missing peer fails the test where CORVANE_REQUIRE_PEERS=1)";      \
  else                                                                                       \
    GTEST_SKIP() << what

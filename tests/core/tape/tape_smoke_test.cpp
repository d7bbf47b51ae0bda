/*
 * Passes once the cassette tape header compiles and the test links.
 */
#include <gtest/gtest.h>
#include "core/tape/cassette_tape.h"
TEST(TapeSmoke, Builds) { SUCCEED(); }

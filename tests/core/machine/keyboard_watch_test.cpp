// The machines' hold on the host's keyboard state: a change in any part of
// the contents is reported once, and only then.

#include <gtest/gtest.h>

#include "core/machine/keyboard_state.h"

TEST(KeyboardWatch, ReportsEachChangeOnce) {
  KeyboardWatch watch;
  EXPECT_FALSE(watch.TakeChange());  // nothing watched

  KeyboardState host;
  watch.Watch(&host);
  EXPECT_TRUE(watch.TakeChange());  // the first look
  EXPECT_FALSE(watch.TakeChange());

  // Every part of the contents counts.
  host.matrix[3] = 0x04;
  EXPECT_TRUE(watch.TakeChange());
  EXPECT_EQ(watch.Seen().matrix[3], 0x04);
  EXPECT_FALSE(watch.TakeChange());
  host.directions[1] = KeyboardState::kFireFlag;
  EXPECT_TRUE(watch.TakeChange());
  host.buttons[2] = 1;
  EXPECT_TRUE(watch.TakeChange());
  EXPECT_FALSE(watch.TakeChange());
}

TEST(KeyboardWatch, ForgetAndRepointing) {
  KeyboardState first;
  first.matrix[0] = 0x01;
  KeyboardState second = first;
  KeyboardWatch watch;
  watch.Watch(&first);
  ASSERT_TRUE(watch.TakeChange());

  // Another state with the same contents is no change; after Forget the
  // same contents are reported again.
  watch.Watch(&second);
  EXPECT_EQ(watch.Get(), &second);
  EXPECT_FALSE(watch.TakeChange());
  watch.Forget();
  EXPECT_TRUE(watch.TakeChange());

  watch.Watch(nullptr);
  watch.Forget();
  EXPECT_FALSE(watch.TakeChange());
  EXPECT_EQ(watch.Seen().matrix[0], 0x01);
}

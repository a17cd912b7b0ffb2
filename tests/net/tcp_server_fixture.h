// SPDX-License-Identifier: MIT
#pragma once

// A fixture for the TCP server tests: the log captured, and the process's
// descriptors and threads counted before the test, so that a test can
// check that a stopped server left nothing behind.

#include <morva/core/log.h>

#include <gtest/gtest.h>

#include <string>

#include "net_helpers.h"
#include "support/log_capture.h"
#include "support/proc_maps.h"

class TcpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opens the log file now so that descriptor counts stay put.
        morva::LogMgr::get()->get_default_log()->_open();
        fds_before = morva_test::count_open_fds();
        threads_before = net_test::count_threads();
    }

    // Once the server is stopped nothing it made may be left.
    void expect_nothing_left()
    {
        EXPECT_EQ(morva_test::count_open_fds(), fds_before);
        EXPECT_EQ(net_test::settled_thread_count(threads_before), threads_before);
    }

    void send_and_wait_closed(unsigned short port, const std::string& payload)
    {
        int fd = net_test::connect_client(port);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(net_test::send_all(fd, payload));
        EXPECT_TRUE(net_test::wait_closed(fd));
        close(fd);
    }

    morva_test::LogCapture capture;
    net_test::Inbox inbox;
    int fds_before = 0;
    int threads_before = 0;
};

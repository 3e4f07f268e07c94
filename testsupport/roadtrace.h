#pragma once
// The road a test is on (a row of its table), named as SCOPED_TRACE names it in every failure
// met on the road, and also when an exception ends the road: Google Test reports an exception
// that leaves the test only once every trace is gone, so the road adds a failure of its own,
// naming itself, as the exception leaves it.
//
//     for (const Road& r : roads) {
//         QV_ROAD(r.name);
//         ...

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace qvtest {

class RoadTrace {
public:
    RoadTrace(const char* file, int line, std::string road)
        : m_file(file), m_line(line), m_road(std::move(road)), m_trace(file, line, m_road),
          m_exceptions(std::uncaught_exceptions())
    {
    }
    ~RoadTrace()
    {
        if (std::uncaught_exceptions() > m_exceptions)
            ADD_FAILURE_AT(m_file, m_line) << "an exception ended the road \"" << m_road
                                           << "\" (the test's failure that follows gives its words)";
    }
    RoadTrace(const RoadTrace&) = delete;
    RoadTrace& operator=(const RoadTrace&) = delete;

private:
    const char* m_file;
    int m_line;
    std::string m_road;
    ::testing::ScopedTrace m_trace;
    int m_exceptions;
};

} // namespace qvtest

#define QV_ROAD(road) const ::qvtest::RoadTrace GTEST_CONCAT_TOKEN_(qv_road_, __LINE__)(__FILE__, __LINE__, (road))

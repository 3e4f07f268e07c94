#pragma once
// A fresh data file or database of the test MariaDB server holding the program's tables.

#include "datamodel/schema.h"
#include "platform/tests/adodb_fixture.h"

namespace qvtest {

class SchemaBackendTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        adodb::Connection c = connect();
        for (const QString& s : qvdm::createStatements(backend()))
            c.execute(s);
    }
};

} // namespace qvtest

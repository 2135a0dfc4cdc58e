// Strings bound to a random file's record buffer.
#include <string>

#include "runtime/strings/string_functions.h"
#include "tests/files/file_statements_fixture.h"

namespace {

using RecordFields = FileStatementsTest;

// Opens f.dat as random file 1 with 12-byte records, and binds an 8-byte name at offset 0 and a
// 4-byte age at offset 8, so the two fields cover the whole record, 8 + 4 = 12.
class BoundFields : public FileStatementsTest {
protected:
    void SetUp() override {
        FileStatementsTest::SetUp();
        open("f.dat", FILE_MODE_RANDOM, 1, 12);
        // The fixed strings use the fixture's own byte arrays as their storage.
        name = string_new_fixed(name_bytes, 8, NOT_TEMPORARY);
        age = string_new_fixed(age_bytes, 4, NOT_TEMPORARY);
        field_bind(1, 0, name);
        field_bind(1, 8, age);
        ASSERT_EQ(take_error(), 0u);
    }
    void TearDown() override {
        // The null checks allow for a test that frees name itself and sets it to null.
        if (name != nullptr) string_free(name);
        if (age != nullptr) string_free(age);
        FileStatementsTest::TearDown();
    }
    uint8_t name_bytes[8] = {};
    uint8_t age_bytes[4] = {};
    StrDesc* name = nullptr;
    StrDesc* age = nullptr;
};

TEST_F(BoundFields, SetStatementsFillTheRecordBuffer) {
    string_set_left(name, literal("Ada"));
    // string_set_right right-justifies, so "36" becomes "  36" in the 4-byte age.
    string_set_right(age, literal("36"));
    // Record 2 is written first, so the file's record 1 is filled with 12 zero bytes.
    put_record_buffer(1, 2, GIVEN);
    string_set_left(name, literal("Grace Hopper"));
    string_set_right(age, literal("85"));
    // With the record number omitted, the record after the last one written is used, record 3;
    // "Grace Hopper" is cut to the 8 bytes "Grace Ho".
    put_record_buffer(1, 0, OMITTED);
    ASSERT_EQ(take_error(), 0u);
    close(1);
    EXPECT_EQ(file_bytes(path("f.dat")), std::string(12, '\0') + "Ada       36" + "Grace Ho  85");
}

TEST_F(BoundFields, ARecordReadFillsTheBoundStrings) {
    write_file_bytes(path("f.dat"), "Alan    41  Edsger  72  ");
    // Records count from 1, so record 2 is bytes 12 to 23 of the file.
    get_record_buffer(1, 2, GIVEN);
    EXPECT_EQ(text(name), "Edsger  ");
    EXPECT_EQ(text(age), "72  ");
    get_record_buffer(1, 1, GIVEN);
    EXPECT_EQ(text(name), "Alan    ");
}

TEST_F(BoundFields, ClosingTheFileEndsTheBindings) {
    close(1);
    // Closing the file leaves both strings unbound, and after that string_set_left pads only
    // within the string's own 8 bytes.
    EXPECT_EQ(name->field_binding, nullptr);
    EXPECT_EQ(age->field_binding, nullptr);
    string_set_left(name, literal("free"));
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(text(name), "free    ");
}

TEST_F(BoundFields, FreeingAStringEndsItsBinding) {
    string_free(name);
    name = nullptr;
    string_set_right(age, literal("7"));
    // The freed name's 8 bytes of the record are written as zeros, and age stays bound.
    put_record_buffer(1, 1, GIVEN);
    EXPECT_EQ(age->field_binding != nullptr, true);
    close(1);
    EXPECT_EQ(file_bytes(path("f.dat")), std::string(8, '\0') + "   7");
}

TEST_F(RecordFields, BindingsMustFitTheRecordOfARandomFile) {
    uint8_t bytes[10] = {};
    StrDesc* wide = string_new_fixed(bytes, 10, NOT_TEMPORARY);
    open("f.dat", FILE_MODE_RANDOM, 1, 12);
    // A 10-byte field at offset 3 would end at byte 13, past the 12-byte record; at offset 2 it
    // ends at exactly 12 and fits.
    field_bind(1, 3, wide);
    EXPECT_EQ(take_error(), ERROR_BAD_RECORD_LENGTH);
    field_bind(1, 2, wide);
    EXPECT_EQ(take_error(), 0u);
    open("b.dat", FILE_MODE_BINARY, 2);
    field_bind(2, 0, wide);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_MODE);
    field_bind(3, 0, wide);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER);
    string_free(wide);
}

}  // namespace

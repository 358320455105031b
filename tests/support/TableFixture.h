#pragma once
// One document with its view in a shown window and a scripted Ui: what the
// tests of a table's commands stand on, made anew for every test function.

#include "support/ScriptedUi.h"

#include <QSize>

#include <memory>
#include <string>
#include <vector>

class CRowvexDoc;
class CRowvexView;

struct TableFixture {
    using Fields = std::vector<std::string>;
    using Records = std::vector<Fields>;

    // Whether the view gets every feature's commands, as the document
    // manager gives them, or none (a test that makes its own).
    enum class FeatureCommands { Installed, None };

    TableFixture();
    ~TableFixture();

    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<CRowvexDoc> doc;
    std::unique_ptr<CRowvexView> view;

    // For init() and cleanup(). The view is attached to the document, shown
    // at the given size and exposed.
    void setUp(FeatureCommands commands = FeatureCommands::Installed, QSize size = QSize(600, 300));
    void tearDown();

    // The table replaced by these columns and records, loaded and unmodified
    // as after opening a file.
    void fill(const Fields& titles, const Records& records) { fill(*view, titles, records); }
    static void fill(CRowvexView& view, const Fields& titles, const Records& records);
    // These rows selected and the first of them focused (none: nothing selected).
    void select(const std::vector<int>& rows);
    // Titles "c0".."c<columns-1>"; record r holds "r", "f<r>1", "f<r>2", ...
    static Records numbered(int records, int columns);
    static Fields titles(int columns);
};

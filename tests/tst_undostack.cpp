#include "table/UndoStack.h"

#include <QSignalSpy>
#include <QTest>
#include <string>

namespace {
// A step that sets one character of a text, as a field edit sets one field.
class SetChar : public EditCommand {
public:
    SetChar(std::string& text, std::size_t at, char to, std::size_t bytes = 0)
        : text_(text), at_(at), before_(text[at]), after_(to), bytes_(bytes)
    {
    }
    void undo() override { text_[at_] = before_; }
    void redo() override { text_[at_] = after_; }
    std::size_t memoryBytes() const override { return bytes_; }

private:
    std::string& text_;
    std::size_t at_;
    char before_;
    char after_;
    std::size_t bytes_;
};

// A step that records whether the stack called it as its own application.
class Probe : public EditCommand {
public:
    Probe(const UndoStack& stack, bool& sawApplying)
        : stack_(stack), saw_(sawApplying)
    {
    }
    void undo() override { saw_ = stack_.isApplying(); }
    void redo() override { saw_ = stack_.isApplying(); }
    std::size_t memoryBytes() const override { return 0; }

private:
    const UndoStack& stack_;
    bool& saw_;
};
} // namespace

class TestUndoStack : public QObject {
    Q_OBJECT
private slots:
    void undoRedoRestore();
    void cleanIndexFollowsSaves();
    void outsideChangeMakesCleanUnreachable();
    void pushAfterUndoDropsRedo();
    void memoryLimitDropsOldest();
    void performRunsAsApplication();
};

void TestUndoStack::undoRedoRestore()
{
    UndoStack stack;
    std::string t = "abc";
    for (std::size_t i = 0; i < 3; ++i)
        stack.perform(std::make_unique<SetChar>(t, i, 'X'));
    QCOMPARE(t, std::string("XXX"));
    QCOMPARE(stack.index(), 3);
    stack.undo();
    stack.undo();
    QCOMPARE(t, std::string("Xbc"));
    QVERIFY(stack.canUndo() && stack.canRedo());
    stack.redo();
    QCOMPARE(t, std::string("XXc"));
    stack.undo();
    stack.undo();
    QCOMPARE(t, std::string("abc"));
    QVERIFY(!stack.canUndo());
    stack.undo(); // nothing left: no change, no crash
    QCOMPARE(t, std::string("abc"));
    while (stack.canRedo())
        stack.redo();
    QCOMPARE(t, std::string("XXX"));
    QVERIFY(!stack.canRedo());
}

void TestUndoStack::cleanIndexFollowsSaves()
{
    UndoStack stack;
    QSignalSpy clean(&stack, &UndoStack::cleanChanged);
    std::string t = "abc";
    QVERIFY(stack.isClean());
    stack.perform(std::make_unique<SetChar>(t, 0, 'X'));
    QCOMPARE(clean.size(), 1);
    QCOMPARE(clean.takeFirst().at(0).toBool(), false);
    stack.undo(); // back at the loaded state
    QCOMPARE(clean.takeFirst().at(0).toBool(), true);
    stack.redo();
    stack.perform(std::make_unique<SetChar>(t, 1, 'Y'));
    stack.setClean(); // saved with two steps done
    clean.clear();
    stack.undo();
    QVERIFY(!stack.isClean());
    stack.undo();
    QVERIFY(!stack.isClean()); // the loaded state is not the file any more
    stack.redo();
    stack.redo();
    QVERIFY(stack.isClean());
    QCOMPARE(clean.size(), 2);
}

void TestUndoStack::outsideChangeMakesCleanUnreachable()
{
    UndoStack stack;
    std::string t = "abc";
    stack.perform(std::make_unique<SetChar>(t, 0, 'X'));
    stack.resetClean(); // a sort after the edit
    stack.undo();
    QVERIFY(!stack.isClean());
    QCOMPARE(stack.cleanIndex(), -1);
    stack.setClean(); // saved: this state is the file now
    stack.redo();
    QVERIFY(!stack.isClean());
    stack.undo();
    QVERIFY(stack.isClean());
}

void TestUndoStack::pushAfterUndoDropsRedo()
{
    UndoStack stack;
    std::string t = "abc";
    stack.perform(std::make_unique<SetChar>(t, 0, 'X'));
    stack.perform(std::make_unique<SetChar>(t, 1, 'Y'));
    stack.setClean();
    stack.undo();
    stack.perform(std::make_unique<SetChar>(t, 2, 'Z'));
    QCOMPARE(stack.count(), 2);
    QVERIFY(!stack.canRedo());
    QCOMPARE(t, std::string("XbZ"));
    // The saved state was on the dropped branch.
    QCOMPARE(stack.cleanIndex(), -1);
    stack.undo();
    stack.undo();
    QCOMPARE(t, std::string("abc"));
    QVERIFY(!stack.isClean());
}

void TestUndoStack::memoryLimitDropsOldest()
{
    UndoStack stack;
    stack.setMemoryLimit(3 * (1000 + UndoStack::StepOverhead));
    std::string t = "abcdef";
    for (std::size_t i = 0; i < 5; ++i)
        stack.perform(std::make_unique<SetChar>(t, i, 'X', 1000));
    QCOMPARE(stack.count(), 3);
    QCOMPARE(stack.index(), 3);
    QCOMPARE(stack.memoryUsed(), 3 * (1000 + UndoStack::StepOverhead));
    QCOMPARE(stack.cleanIndex(), -1); // the loaded state was in a dropped step
    while (stack.canUndo())
        stack.undo();
    QCOMPARE(t, std::string("XXcdef"));
    QVERIFY(!stack.isClean());

    // A single step over the limit is still kept: the last change can be undone.
    UndoStack small;
    small.setMemoryLimit(10);
    std::string u = "ab";
    small.perform(std::make_unique<SetChar>(u, 0, 'X', 1 << 20));
    small.perform(std::make_unique<SetChar>(u, 1, 'Y', 1 << 20));
    QCOMPARE(small.count(), 1);
    small.undo();
    QCOMPARE(u, std::string("Xb"));
}

void TestUndoStack::performRunsAsApplication()
{
    UndoStack stack;
    bool saw = false;
    stack.perform(std::make_unique<Probe>(stack, saw));
    QVERIFY(saw);
    saw = false;
    stack.undo();
    QVERIFY(saw);
    QVERIFY(!stack.isApplying());
}

QTEST_GUILESS_MAIN(TestUndoStack)
#include "tst_undostack.moc"

#pragma once

#include "editor/recoverystore.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class TEditForm;
class WindowCopy;

// Keeps a recovery copy of every document window with unsaved changes, so
// that nothing typed is lost to a crash, a kill or a power cut: written a
// while after typing pauses, and now and then while it goes on; removed once
// the document is saved, or closed without saving, and all of them when the
// program ends normally. The GUI thread takes the document's RTF; encryption
// and writing run on a thread of their own. A protected document's copy is
// written in the strong form under a key derived once from its password.
class RecoveryCopies : public QObject {
    Q_OBJECT
public:
    struct Delays {
        // After the last change; at the longest after the first change since
        // the last copy, however the typing goes on.
        std::chrono::milliseconds pause { 3000 };
        std::chrono::milliseconds longest { 30000 };
        // Past the longest, the copy waits for the next short rest between
        // keys: taking the text then delays no key. Typing that never rests
        // is copied when the longest has passed once more.
        std::chrono::milliseconds rest { 250 };
        // A password being typed is waited out before its key is derived.
        std::chrono::milliseconds password { 1000 };
    };

    // Copies go to `folder` (recovery::DefaultFolder() for the program),
    // made and checked here: an unsafe one turns recovery off.
    explicit RecoveryCopies(const QString& folder, QObject* parent = nullptr);
    ~RecoveryCopies() override;

    bool On() const { return m_lock != nullptr; }
    const QString& Folder() const { return m_folder; }
    // Why recovery is off from the start, for the status bar; empty when on.
    const QString& StartTrouble() const { return m_startTrouble; }

    void SetDelays(Delays delays) { m_delays = delays; }
    const Delays& GetDelays() const { return m_delays; }

    // Keeps copies of the window's document from now on, until it closes.
    void Watch(TEditForm& form);
    // A window opened from a found copy: the copy becomes the window's own,
    // removed as its own would be.
    void Adopt(TEditForm& form, const QString& found);
    // The copies programs that are gone left behind (see recovery::FindOrphans).
    recovery::Orphans FindOrphans() const;
    // Removes a found copy (after the writes queued before).
    void RemoveFound(const QString& found);

    // The file that holds, or is about to hold, the window's copy; empty
    // when it has none.
    QString CopyOf(const TEditForm& form) const;
    // Waits for the writes queued so far, and takes in their results.
    void Flush();
    // Stops as a killed program would: the lock is let go, the copies stay.
    void LeaveAsKilled();

signals:
    // Said once until a copy is written again: recovery is off for now.
    void trouble(const QString& message);

private:
    friend class WindowCopy;
    class Writer;
    enum class JobKind { Write, Remove, Other };
    // `job` runs on the writing thread, in order; a write queued for `path`
    // and not yet begun is dropped for a later write or removal of it.
    void Queue(const QString& path, std::function<void()> job, JobKind kind);
    void Written(const QString& failure);
    QString NextCopyPath();

    QString m_folder;
    QString m_program;
    QString m_startTrouble;
    std::unique_ptr<recovery::Lock> m_lock;
    std::unique_ptr<Writer> m_writer;
    std::map<const TEditForm*, WindowCopy*> m_windows;
    Delays m_delays;
    quint64 m_copies = 0;
    bool m_troubleSaid = false;
};

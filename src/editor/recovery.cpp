#include "editor/recovery.h"

#include "editor/MDIEdit.h"
#include "platform/background.h"
#include "platform/errors.h"
#include "platform/savefile.h"
#include "protected/strong.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstdio>

namespace {

// Plaintext handed to the writing thread, wiped once written.
struct Payload {
    QByteArray bytes;
    ~Payload() { strong::Wipe(bytes); }
};

// A password on its way to a key, wiped whoever lets go of it last.
struct Deriving {
    QString password;
    strong::KdfParams kdf {};
    std::shared_ptr<const strong::Key> key;
    ~Deriving() { strong::Wipe(password); }
};

void WriteAll(QIODevice& file, const QByteArray& bytes)
{
    // The system's reason ("No space left on device"): Qt's own is often
    // "Unknown error" here.
    if (file.write(bytes) != bytes.size())
        throw YazmiraError(qt_error_string(errno));
}

recovery::Meta MetaOf(const TEditForm& form)
{
    const Document& document = form.State();
    recovery::Meta meta;
    if (document.IsUntitled())
        meta.binding = recovery::Binding::Untitled;
    else if (document.IsUnlocked())
        meta.binding = recovery::Binding::Unlocked;
    else
        meta.binding = recovery::Binding::File;
    meta.path = document.IsUntitled() ? QString() : document.Target();
    meta.caption = form.windowTitle();
    switch (document.form()) {
    case Document::Form::Ordinary:
        meta.form = recovery::Form::Ordinary;
        break;
    case Document::Form::Legacy:
        meta.form = recovery::Form::Legacy;
        break;
    case Document::Form::Strong:
        meta.form = recovery::Form::Strong;
        break;
    }
    meta.taken = QDateTime::currentDateTimeUtc();
    return meta;
}

} // namespace

// One thread writes and removes the copies, in the order asked: a removal
// never comes before a write queued ahead of it, so no copy comes back.
class RecoveryCopies::Writer {
public:
    explicit Writer(RecoveryCopies* owner)
        : m_owner(owner)
        , m_thread([this] { Run(); })
    {
    }
    ~Writer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void Queue(const QString& path, std::function<void()> run, RecoveryCopies::JobKind kind)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (kind != RecoveryCopies::JobKind::Other) {
                std::erase_if(m_jobs, [&path](const Job& job) {
                    return job.kind == RecoveryCopies::JobKind::Write && job.path == path;
                });
            }
            m_jobs.push_back({ path, std::move(run), kind });
        }
        m_wake.notify_all();
    }

    void Flush()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

private:
    struct Job {
        QString path;
        std::function<void()> run;
        RecoveryCopies::JobKind kind;
    };

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return; // stopped, and all done
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            lock.unlock();
            QString failure;
            try {
                job.run();
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            } catch (...) {
                failure = QStringLiteral("bilinmeyen hata");
            }
            job.run = nullptr; // its plaintext goes now, not with the next job
            if (job.kind == RecoveryCopies::JobKind::Write) {
                RecoveryCopies* owner = m_owner;
                QMetaObject::invokeMethod(
                    owner, [owner, failure] { owner->Written(failure); }, Qt::QueuedConnection);
            }
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
    }

    RecoveryCopies* m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

// The copy of one window's document; a child of the window, gone with it.
class WindowCopy : public QObject {
public:
    WindowCopy(RecoveryCopies& owner, TEditForm& form, QString path)
        : QObject(&form)
        , m_owner(&owner)
        , m_form(form)
        , m_path(std::move(path))
    {
        const RecoveryCopies::Delays& delays = owner.GetDelays();
        for (auto [timer, delay] :
            { std::pair { &m_pause, delays.pause }, std::pair { &m_longest, delays.longest },
                std::pair { &m_rest, delays.rest }, std::pair { &m_password, delays.password } }) {
            timer->setSingleShot(true);
            timer->setInterval(delay);
        }
        connect(&m_pause, &QTimer::timeout, this, [this] { Safely(&WindowCopy::Take); });
        // Overdue, the copy waits for a rest; typing that never rests is
        // copied once the longest wait has passed twice.
        connect(&m_longest, &QTimer::timeout, this, [this] {
            if (std::exchange(m_overdue, true))
                Safely(&WindowCopy::Take);
            else
                m_longest.start();
        });
        connect(&m_rest, &QTimer::timeout, this, [this] { Safely(&WindowCopy::Take); });
        connect(&m_password, &QTimer::timeout, this, [this] { Safely(&WindowCopy::DeriveKey); });
        connect(form.Editor, &TRichEdit::documentReplaced, this,
            [this] { Safely(&WindowCopy::FollowDocument); });
        connect(
            form.Edit2, &QLineEdit::textChanged, this, [this] { Safely(&WindowCopy::KeyChanged); });
        for (QRadioButton* button : { form.RadioButton1, form.RadioButton2, form.RadioButton3 }) {
            connect(button, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    Safely(&WindowCopy::KeyChanged);
            });
        }
        owner.m_windows[&form] = this;
        FollowDocument();
    }

    ~WindowCopy() override
    {
        if (m_owner)
            m_owner->m_windows.erase(&m_form);
        // Saved, or closed without saving: the copy has served.
        if (m_owner && m_onDisk)
            Remove();
    }

    QString OnDisk() const { return m_onDisk ? m_path : QString(); }

    void Adopt(const QString& found)
    {
        if (!m_owner)
            return;
        m_owner->Queue(
            m_path,
            [from = QFile::encodeName(found), to = QFile::encodeName(m_path)] {
                if (std::rename(from.constData(), to.constData()) != 0)
                    qWarning("Cannot take over recovery copy %s", from.constData());
            },
            RecoveryCopies::JobKind::Other);
        m_onDisk = true;
        m_clearOnDisk = !Protected();
    }

private:
    bool Protected() const { return m_form.State().IsProtected(); }

    // No exception crosses the event loop: a copy that cannot be taken (no
    // memory for the text, no thread for the key) is said like one that
    // cannot be written, and editing goes on.
    void Safely(void (WindowCopy::*step)())
    {
        try {
            (this->*step)();
        } catch (const std::exception& error) {
            if (m_owner)
                m_owner->Written(QString::fromUtf8(error.what()));
        }
    }

    void FollowDocument()
    {
        disconnect(m_modification);
        disconnect(m_contents);
        QTextDocument* doc = m_form.Editor->document();
        m_modification = connect(doc, &QTextDocument::modificationChanged, this,
            [this] { Safely(&WindowCopy::Changed); });
        m_contents = connect(
            doc, &QTextDocument::contentsChanged, this, [this] { Safely(&WindowCopy::Changed); });
        Changed();
    }

    void Changed()
    {
        if (!m_form.Editor->Modified()) {
            Discard();
            return;
        }
        m_pause.start();
        if (m_overdue)
            m_rest.start();
        if (!m_longest.isActive())
            m_longest.start();
    }

    // The form or the password changed: a key made for the old one is let
    // go, and a copy in clear is not left behind a protected document.
    void KeyChanged()
    {
        m_key.reset();
        m_derive.Drop();
        m_password.stop();
        if (Protected() && m_clearOnDisk)
            Remove();
        if (Protected() && !m_form.State().Password().isEmpty())
            m_password.start();
        Changed();
    }

    void DeriveKey()
    {
        if (!Protected() || m_form.State().Password().isEmpty() || m_key || m_derive.Running())
            return;
        auto deriving = std::make_shared<Deriving>();
        deriving->password = m_form.State().Password();
        deriving->kdf = strong::SaveKdf();
        m_derive.Start(
            this,
            [deriving] {
                deriving->key = strong::Key::Derive(deriving->password, deriving->kdf);
                strong::Wipe(deriving->password);
            },
            [this, deriving](std::exception_ptr failure) {
                if (failure || !deriving->key) {
                    if (m_owner)
                        m_owner->Written(
                            QStringLiteral("şifreli belgenin anahtarı için bellek yetmedi"));
                    return;
                }
                m_key = deriving->key;
                if (std::exchange(m_waitingForKey, false))
                    Safely(&WindowCopy::Take);
            });
    }

    void Take()
    {
        // Not in the middle of a long edit (a replace of every match): the
        // copy would hold neither the text before nor the text after.
        if (BusyInBackground()) {
            m_pause.start();
            return;
        }
        StopTimers();
        if (!m_owner || !m_owner->On() || !m_form.Editor->Modified())
            return;
        if (Protected()) {
            // Without a password nothing of it can be written: never in clear.
            if (m_form.State().Password().isEmpty())
                return;
            if (!m_key) {
                m_waitingForKey = true;
                if (!m_password.isActive())
                    DeriveKey();
                return;
            }
        }
        const QByteArray head = recovery::EncodeHead(MetaOf(m_form));
        auto payload = std::make_shared<Payload>();
        // A plain text is kept in its own form, encoding and line ends: read
        // back, it is plain again, and saving it writes no RTF into a README.
        const TRichEdit& text = *m_form.Editor;
        payload->bytes
            = text.PlainForm() && !text.HasFormatting() ? text.SavePlainBytes() : text.SaveBytes();
        std::function<void()> job;
        if (Protected()) {
            job = [path = m_path, head, payload, key = m_key] {
                SaveFileAtomically(
                    path,
                    [&](QIODevice& file) {
                        WriteAll(file, head);
                        strong::WriteWithKey(file, payload->bytes, *key);
                    },
                    true);
            };
        } else {
            job = [path = m_path, head, payload] {
                SaveFileAtomically(
                    path,
                    [&](QIODevice& file) {
                        WriteAll(file, head);
                        WriteAll(file, payload->bytes);
                    },
                    true);
            };
        }
        m_owner->Queue(m_path, std::move(job), RecoveryCopies::JobKind::Write);
        m_onDisk = true;
        m_clearOnDisk = !Protected();
    }

    void StopTimers()
    {
        m_pause.stop();
        m_longest.stop();
        m_rest.stop();
        m_overdue = false;
    }

    void Discard()
    {
        StopTimers();
        m_waitingForKey = false;
        if (m_onDisk)
            Remove();
    }

    void Remove()
    {
        m_onDisk = false;
        m_clearOnDisk = false;
        if (!m_owner || !m_owner->On())
            return;
        m_owner->Queue(
            m_path, [path = m_path] { QFile::remove(path); }, RecoveryCopies::JobKind::Remove);
    }

    QPointer<RecoveryCopies> m_owner;
    TEditForm& m_form;
    const QString m_path;
    bool m_onDisk = false;
    bool m_clearOnDisk = false;
    bool m_waitingForKey = false;
    QTimer m_pause;
    QTimer m_longest;
    QTimer m_rest;
    bool m_overdue = false;
    QTimer m_password;
    std::shared_ptr<const strong::Key> m_key;
    DetachedTask m_derive;
    QMetaObject::Connection m_modification;
    QMetaObject::Connection m_contents;
};

RecoveryCopies::RecoveryCopies(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_writer(std::make_unique<Writer>(this))
{
    // What matters first, the folder last: a narrow status bar cuts it off.
    const QString where = QDir::toNativeSeparators(folder);
    switch (recovery::PrepareFolder(folder)) {
    case recovery::FolderState::Ready:
        m_program = recovery::NewProgramName();
        m_lock = recovery::Lock::Take(folder, m_program);
        if (!m_lock)
            m_startTrouble = QStringLiteral("Kurtarma kopyası yazılamıyor: klasöre yazılamıyor: %1")
                                 .arg(where);
        break;
    case recovery::FolderState::Unsafe:
        m_startTrouble = QStringLiteral("Kurtarma kopyaları kapalı: klasör güvenli değil "
                                        "(bağlantı, başkasının ya da herkese açık): %1")
                             .arg(where);
        break;
    case recovery::FolderState::Unavailable:
        m_startTrouble
            = QStringLiteral("Kurtarma kopyası yazılamıyor: klasör açılamıyor: %1").arg(where);
        break;
    }
}

RecoveryCopies::~RecoveryCopies()
{
    if (m_lock) {
        // A normal end leaves nothing: every copy of this program goes,
        // after the writes still queued.
        m_writer->Queue(
            QString(),
            [folder = m_folder, prefix = m_program + QLatin1Char('-')] {
                const QDir dir(folder);
                const QStringList names = dir.entryList(QStringList { prefix + QLatin1Char('*') },
                    QDir::Files | QDir::Hidden | QDir::System);
                for (const QString& name : names)
                    QFile::remove(dir.filePath(name));
            },
            RecoveryCopies::JobKind::Other);
    }
    m_writer.reset();
    if (m_lock)
        m_lock->Remove();
}

void RecoveryCopies::Watch(TEditForm& form)
{
    if (On())
        new WindowCopy(*this, form, NextCopyPath());
}

void RecoveryCopies::Adopt(TEditForm& form, const QString& found)
{
    if (const auto it = m_windows.find(&form); it != m_windows.end())
        it->second->Adopt(found);
}

recovery::Orphans RecoveryCopies::FindOrphans() const
{
    // A folder not ours to trust is not read either.
    if (!On())
        return {};
    return recovery::FindOrphans(m_folder, m_program);
}

void RecoveryCopies::RemoveFound(const QString& found)
{
    Queue(
        found, [found] { QFile::remove(found); }, RecoveryCopies::JobKind::Remove);
}

QString RecoveryCopies::CopyOf(const TEditForm& form) const
{
    const auto it = m_windows.find(&form);
    return it != m_windows.end() ? it->second->OnDisk() : QString();
}

void RecoveryCopies::Flush()
{
    m_writer->Flush();
    QCoreApplication::sendPostedEvents(this);
}

void RecoveryCopies::LeaveAsKilled()
{
    m_writer->Flush();
    m_lock.reset();
}

void RecoveryCopies::Queue(const QString& path, std::function<void()> job, JobKind kind)
{
    m_writer->Queue(path, std::move(job), kind);
}

void RecoveryCopies::Written(const QString& failure)
{
    if (failure.isEmpty()) {
        m_troubleSaid = false;
        return;
    }
    if (std::exchange(m_troubleSaid, true))
        return;
    emit trouble(QStringLiteral("Kurtarma kopyası yazılamıyor: %1").arg(failure));
}

QString RecoveryCopies::NextCopyPath()
{
    return recovery::CopyPath(m_folder, m_program, ++m_copies);
}

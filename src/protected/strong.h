#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

// The strong protected form: the document's RTF encrypted with a key derived
// from the password (Argon2id), in XChaCha20-Poly1305 secretstream chunks.
// Layout (integers little-endian; `Header` in strong.cpp reads and writes
// it): magic 89 4B 50 5A 0D 0A 1A 0A, version 02,
// KDF 01 (Argon2id v1.3), opslimit u32, memlimit u32 in KiB, 16-byte salt,
// 24-byte stream header; then chunks of 64 KiB of plaintext each with its
// 17-byte tag, the last one shorter (possibly empty) and tagged FINAL. The
// first chunk authenticates the whole header. The password is not stored.
namespace strong {

struct KdfParams {
    quint32 opslimit;
    quint32 memlimitKiB;
};

// libsodium's MODERATE: about half a second here.
inline constexpr KdfParams kDefaultKdf { 3, 256 * 1024 };
inline constexpr double kDefaultKdfSeconds = 0.5;
inline constexpr qsizetype kMagicSize = 8;
inline constexpr qsizetype kHeaderSize = 58;

// Whether `head` (the file's first bytes) starts a strong file.
bool IsStrong(const QByteArray& head);

// Encrypts `payload` under `password` into `out`. Throws on a write failure.
void Write(QIODevice& out, const QByteArray& payload, const QString& password,
    KdfParams kdf = kDefaultKdf);

// The parameters documents are saved with; tests make them small.
KdfParams SaveKdf();

// A key derived once from a password, to encrypt many files that each open
// with that password alone: its salt and parameters go into every header.
// The key lives in guarded, locked memory and is wiped when the last holder
// lets go; the password itself is not kept.
class Key {
public:
    // Derives the key: slow (see kDefaultKdfSeconds), so off the GUI thread.
    // Throws when memory for it cannot be had.
    static std::shared_ptr<const Key> Derive(const QString& password, KdfParams kdf = SaveKdf());
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

private:
    Key();
    friend void WriteWithKey(QIODevice&, const QByteArray&, const Key&);
    struct Material;
    std::unique_ptr<Material> m_material;
};

// Encrypts `payload` as Write does, under a key derived before. Throws on a
// write failure.
void WriteWithKey(QIODevice& out, const QByteArray& payload, const Key& key);

enum class Result {
    Ok,
    Refused, // wrong password, or the file was changed, cut or extended
    Unsupported // not a version or KDF this program reads, or bounds exceeded
};

// Decrypts a whole strong file. On anything but Ok, `payload` is left empty.
Result Read(const QByteArray& file, const QString& password, QByteArray* payload);

// Whether this program reads the file's version and KDF parameters, before
// any password is asked for: Unsupported, or Ok (damage shows when reading).
Result CheckHeader(const QByteArray& file);

// The parameters a file's header asks for, when it is a strong file this
// program reads.
std::optional<KdfParams> HeaderKdf(const QByteArray& file);

// What deriving a key with `kdf` takes beside the defaults, as multiples of
// theirs: memory, and time, which grows with passes times memory.
struct KdfCost {
    double memory;
    double time;
};
KdfCost CostOf(KdfParams kdf);
// A file asking more than this, in memory or in time, is asked about before
// anything is derived: a hostile header could otherwise take the machine's
// memory and half a minute for each password tried.
inline constexpr double kAskAboveCost = 4;

void SetSaveKdf(KdfParams kdf);
// Runs on the deriving thread before each key derivation: tests hold one
// there, or make it fail. Empty: nothing runs.
void SetBeforeDerive(std::function<void()> hook);

// Overwrites the bytes (plaintext that must not linger in freed memory).
void Wipe(QByteArray& bytes);
// The same for text, which is left empty.
void Wipe(QString& text);

// Wipes a buffer when it goes out of scope, however the scope is left.
struct Wiped {
    QByteArray& bytes;
    ~Wiped() { Wipe(bytes); }
};

} // namespace strong

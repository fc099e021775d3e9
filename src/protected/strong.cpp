/*
 * Encrypts a payload under a password and reads it back: Argon2id turns the password into a key,
 * and libsodium's XChaCha20-Poly1305 secretstream seals the body in chunks behind a plain header.
 * Write derives a key for one file, while Key::Derive pays that cost once and WriteWithKey reuses
 * it; both end in WriteStream. Read takes the reverse path: ReadHeader checks version and bounds
 * first, then DeriveKey runs with the salt and costs the file names, then the chunks are
 * authenticated one by one. Init comes before the first libsodium call on each of these paths. The
 * derivation hook and the save costs are shared by the whole process.
 */
#include "protected/strong.h"

#include "platform/errors.h"

#include <QIODevice>
#include <QtEndian>

#include <sodium.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

namespace strong {

namespace {

constexpr unsigned char kMagic[kMagicSize] = { 0x89, 'K', 'P', 'Z', '\r', '\n', 0x1a, '\n' };
constexpr unsigned char kVersion = 2;
constexpr unsigned char kArgon2id = 1;
constexpr qsizetype kSaltSize = 16;
constexpr qsizetype kChunk = qsizetype(64) << 10;
constexpr qsizetype kTag = crypto_secretstream_xchacha20poly1305_ABYTES;
// What a file may ask of us: no hostile header makes us spin or allocate
// without bound.
constexpr quint32 kMaxOps = 16;
// Counted in KiB like the header field: 2 << 20 is 2097152 KiB, or 2 GiB.
constexpr quint64 kMaxMemKiB = quint64(2) << 20;

// The header after the magic, field by field as the file holds it.
struct Header {
    unsigned char version = kVersion;
    unsigned char kdfId = kArgon2id;
    KdfParams kdf {};
    std::array<unsigned char, kSaltSize> salt {};
    std::array<unsigned char, crypto_secretstream_xchacha20poly1305_HEADERBYTES> stream {};

    // The 2 is the version and KDF id bytes, the two 4s are the little-endian cost fields. A field
    // added to Parse and Serialize must be added here too.
    static constexpr qsizetype kSize
        = kMagicSize + 2 + 4 + 4 + kSaltSize + crypto_secretstream_xchacha20poly1305_HEADERBYTES;

    // `bytes`: a whole header, magic included.
    static Header Parse(const unsigned char* bytes)
    {
        // No length check here: ReadHeader makes sure of kHeaderSize bytes before calling. Fields
        // are read one at a time, so neither struct padding nor the processor's byte order affects
        // the format.
        Header h;
        const unsigned char* at = bytes + kMagicSize;
        h.version = *at++;
        h.kdfId = *at++;
        h.kdf.opslimit = qFromLittleEndian<quint32>(at);
        at += 4;
        h.kdf.memlimitKiB = qFromLittleEndian<quint32>(at);
        at += 4;
        std::memcpy(h.salt.data(), at, h.salt.size());
        at += h.salt.size();
        std::memcpy(h.stream.data(), at, h.stream.size());
        return h;
    }

    // Mirror of Parse: same fields, same order, same widths. `out` must have room for kSize bytes.
    void Serialize(unsigned char* out) const
    {
        unsigned char* at = out;
        std::memcpy(at, kMagic, kMagicSize);
        at += kMagicSize;
        *at++ = version;
        *at++ = kdfId;
        qToLittleEndian(kdf.opslimit, at);
        at += 4;
        qToLittleEndian(kdf.memlimitKiB, at);
        at += 4;
        std::memcpy(at, salt.data(), salt.size());
        at += salt.size();
        std::memcpy(at, stream.data(), stream.size());
    }
};
static_assert(Header::kSize == kHeaderSize);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == 32);

// The static is initialized once, even with several threads arriving together. A failure is
// remembered, so later calls throw again without another attempt. sodium_init gives 1 when the
// library was already started, hence the test for >= 0.
void Init()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw YazmiraError(
            QCoreApplication::translate("Errors", "Cannot start the encryption library"));
}

// Key and stream state live in guarded memory, wiped when freed.
struct Secret {
    struct Free {
        void operator()(void* p) const { sodium_free(p); }
    };
    Secret()
        : key(static_cast<unsigned char*>(
            sodium_malloc(crypto_secretstream_xchacha20poly1305_KEYBYTES)))
        , state(static_cast<crypto_secretstream_xchacha20poly1305_state*>(
              sodium_malloc(sizeof(crypto_secretstream_xchacha20poly1305_state))))
    {
        // Throwing from the body still destroys both members, so if only one allocation succeeded
        // it is freed.
        if (key == nullptr || state == nullptr)
            throw std::bad_alloc();
    }
    std::unique_ptr<unsigned char, Free> key;
    std::unique_ptr<crypto_secretstream_xchacha20poly1305_state, Free> state;
};

// Guards g_beforeDerive, which one thread may replace while another derives a key.
std::mutex g_hookMutex;
std::function<void()> g_beforeDerive;

// Fills `key` from the password, salt and costs; false when Argon2id could not run, typically for
// want of memory. A wrong password is not noticed here: it gives a different key, and the first
// chunk then fails to authenticate.
bool DeriveKey(
    unsigned char* key, const QString& password, const unsigned char* salt, KdfParams kdf)
{
    // A copy: the hook may be replaced while a derivation is held in it.
    std::function<void()> hook;
    {
        const std::lock_guard lock(g_hookMutex);
        hook = g_beforeDerive;
    }
    // Called with the mutex released, so a hook that blocks does not hold up SetBeforeDerive.
    if (hook)
        hook();
    // The same letter can be typed as one code point or as a base and a mark: "ş" is U+015F, or
    // "s" with U+0327. NFC makes both the same bytes, and so the same key. Changing this would
    // lock out existing files whose passwords it affects.
    QByteArray utf8 = password.normalized(QString::NormalizationForm_C).toUtf8();
    const Wiped wipe { utf8 };
    return crypto_pwhash(key, crypto_secretstream_xchacha20poly1305_KEYBYTES, utf8.constData(),
               quint64(utf8.size()), salt, kdf.opslimit, size_t(kdf.memlimitKiB) * 1024,
               crypto_pwhash_ALG_ARGON2ID13)
        == 0;
}

// The widening to 64 bits matters: 4194304 KiB times 1024 is 2^32, which would wrap to 0 in a
// quint32.
bool Supported(KdfParams kdf)
{
    return kdf.opslimit >= crypto_pwhash_OPSLIMIT_MIN && kdf.opslimit <= kMaxOps
        && quint64(kdf.memlimitKiB) * 1024 >= crypto_pwhash_MEMLIMIT_MIN
        && kdf.memlimitKiB <= kMaxMemKiB;
}

KdfParams g_saveKdf = kDefaultKdf;

// The header, once its version, KDF and bounds are ours.
Result ReadHeader(const QByteArray& file, Header* header)
{
    if (!IsStrong(file) || file.size() < kHeaderSize)
        return Result::Refused;
    *header = Header::Parse(reinterpret_cast<const unsigned char*>(file.constData()));
    if (header->version != kVersion || header->kdfId != kArgon2id)
        return Result::Unsupported;
    return Supported(header->kdf) ? Result::Ok : Result::Unsupported;
}

} // namespace

bool IsStrong(const QByteArray& head)
{
    return head.size() >= kMagicSize && std::memcmp(head.constData(), kMagic, kMagicSize) == 0;
}

struct Key::Material {
    Secret secret;
    std::array<unsigned char, kSaltSize> salt {};
    KdfParams kdf {};
};

Key::Key()
    : m_material(std::make_unique<Material>())
{
}

// Defined here, where Material is a complete type, as the unique_ptr holding it needs.
Key::~Key() = default;

std::shared_ptr<const Key> Key::Derive(const QString& password, KdfParams kdf)
{
    // Must precede `new Key`, whose Material allocates its Secret with sodium_malloc.
    Init();
    std::shared_ptr<Key> key(new Key);
    Material& material = *key->m_material;
    material.kdf = kdf;
    randombytes_buf(material.salt.data(), material.salt.size());
    if (!DeriveKey(material.secret.key.get(), password, material.salt.data(), kdf))
        throw std::bad_alloc();
    return key;
}

namespace {

// The header and the chunks under a derived `key`; `state` is the stream's own.
void WriteStream(QIODevice& out, const QByteArray& payload, const unsigned char* key,
    const std::array<unsigned char, kSaltSize>& salt, KdfParams kdf,
    crypto_secretstream_xchacha20poly1305_state* state)
{
    Header fields;
    fields.kdf = kdf;
    fields.salt = salt;
    // Fills fields.stream with a fresh random stream header, so it has to run before Serialize. It
    // also keeps files written under one Key, with the same key and salt, from sharing a
    // keystream.
    crypto_secretstream_xchacha20poly1305_init_push(state, fields.stream.data(), key);
    unsigned char header[kHeaderSize];
    fields.Serialize(header);

    const auto write = [&out](const void* bytes, qsizetype size) {
        if (out.write(static_cast<const char*>(bytes), size) != size)
            throw YazmiraError(QCoreApplication::translate("Errors", "Failed to Save Stream"));
    };
    write(header, kHeaderSize);
    QByteArray cipher(kChunk + kTag, Qt::Uninitialized);
    qsizetype done = 0;
    bool first = true;
    // The header goes in as additional data of the first chunk, so altering any of it makes that
    // chunk fail. For a payload of 65536 bytes the loop writes a full chunk of 65553 bytes, then
    // an empty FINAL one of 17; an empty payload gives the FINAL chunk alone.
    for (;;) {
        const qsizetype size = std::min(kChunk, payload.size() - done);
        // A full chunk is never the last: the FINAL one is shorter, or empty.
        const bool last = payload.size() - done < kChunk;
        unsigned long long written = 0;
        crypto_secretstream_xchacha20poly1305_push(state,
            reinterpret_cast<unsigned char*>(cipher.data()), &written,
            reinterpret_cast<const unsigned char*>(payload.constData()) + done,
            static_cast<unsigned long long>(size), first ? header : nullptr,
            first ? kHeaderSize : 0, last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        write(cipher.constData(), qsizetype(written));
        done += size;
        first = false;
        if (last)
            break;
    }
}

} // namespace

void Write(QIODevice& out, const QByteArray& payload, const QString& password, KdfParams kdf)
{
    Init();
    Secret secret;
    std::array<unsigned char, kSaltSize> salt {};
    randombytes_buf(salt.data(), salt.size());
    if (!DeriveKey(secret.key.get(), password, salt.data(), kdf))
        throw std::bad_alloc();
    WriteStream(out, payload, secret.key.get(), salt, kdf, secret.state.get());
}

void WriteWithKey(QIODevice& out, const QByteArray& payload, const Key& key)
{
    // A stream state of its own: one key may write several files at once.
    Secret stream;
    const Key::Material& material = *key.m_material;
    WriteStream(
        out, payload, material.secret.key.get(), material.salt, material.kdf, stream.state.get());
}

Result Read(const QByteArray& file, const QString& password, QByteArray* payload)
{
    // Kept allocated: a caller reading again spares fresh pages.
    payload->resize(0);
    Header header;
    // Costs are checked before any derivation, so a header beyond the bounds is turned away
    // without the memory being claimed.
    if (const Result read = ReadHeader(file, &header); read != Result::Ok)
        return read;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.constData());
    Init();
    Secret secret;
    // The costs are within bounds but this machine could not meet them: reported apart from
    // Refused, which the dialog shows as a wrong password.
    if (!DeriveKey(secret.key.get(), password, header.salt.data(), header.kdf))
        return Result::Unsupported;
    if (crypto_secretstream_xchacha20poly1305_init_pull(
            secret.state.get(), header.stream.data(), secret.key.get())
        != 0)
        return Result::Refused;

    // Decrypted in place: nothing of a file that fails to authenticate stays.
    QByteArray& plain = *payload;
    // Earlier chunks are already in the caller's array when a later one fails, so each early
    // return below, and an exception too, must erase them. Only the line setting `read` at the end
    // lets the text stay.
    struct EmptyUnlessRead {
        QByteArray& plain;
        bool read = false;
        ~EmptyUnlessRead()
        {
            if (!read) {
                Wipe(plain);
                plain.resize(0);
            }
        }
    } guard { plain };
    // Room for the whole text at once, as each chunk loses its tag. Growing in the loop could move
    // the array and leave decrypted bytes behind in freed memory, out of Wipe's reach.
    plain.reserve(file.size() - kHeaderSize);
    qsizetype at = kHeaderSize;
    bool first = true;
    for (;;) {
        const qsizetype size = std::min(kChunk + kTag, file.size() - at);
        if (size < kTag)
            return Result::Refused; // cut before the FINAL chunk
        const qsizetype had = plain.size();
        plain.resize(had + size - kTag);
        unsigned long long got = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(secret.state.get(),
                reinterpret_cast<unsigned char*>(plain.data()) + had, &got, &tag, bytes + at,
                static_cast<unsigned long long>(size), first ? bytes : nullptr,
                first ? kHeaderSize : 0)
            != 0)
            return Result::Refused;
        plain.resize(had + qsizetype(got));
        at += size;
        first = false;
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            if (at != file.size())
                return Result::Refused; // data after the end
            break;
        }
        // Only plain message chunks, tag 0, may come before the FINAL one. A file cut exactly
        // between two chunks authenticates up to there, and is caught by ending without FINAL.
        if (tag != 0 || at == file.size())
            return Result::Refused;
    }
    guard.read = true;
    return Result::Ok;
}

// Only Unsupported is told apart: a cut header, or bytes without the magic, also give Ok here and
// are refused later by Read. Callers that need the magic ask IsStrong as well.
Result CheckHeader(const QByteArray& file)
{
    Header header;
    return ReadHeader(file, &header) == Result::Unsupported ? Result::Unsupported : Result::Ok;
}

std::optional<KdfParams> HeaderKdf(const QByteArray& file)
{
    Header header;
    if (ReadHeader(file, &header) != Result::Ok)
        return std::nullopt;
    return header.kdf;
}

// Costs as multiples of the default. Time grows with memory times passes: twice the memory and
// three times the passes give memory 2 and time 6.
KdfCost CostOf(KdfParams kdf)
{
    const double memory = double(kdf.memlimitKiB) / kDefaultKdf.memlimitKiB;
    return { memory, memory * kdf.opslimit / kDefaultKdf.opslimit };
}

// An empty function removes the hook. A derivation that has already taken its copy still runs the
// old one.
void SetBeforeDerive(std::function<void()> hook)
{
    const std::lock_guard lock(g_hookMutex);
    g_beforeDerive = std::move(hook);
}

KdfParams SaveKdf()
{
    return g_saveKdf;
}

void SetSaveKdf(KdfParams kdf)
{
    g_saveKdf = kdf;
}

// sodium_memzero is used because a plain memset before a free may be optimized away. The size
// stays as it was; the QString overload also empties the text.
void Wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

void Wipe(QString& text)
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace strong

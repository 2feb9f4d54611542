// Measures of scaled pictures for the benchmarks: PSNR and SSIM against a reference, the
// moiré left on a zone plate, the overshoot at a step edge; and the test pictures for them.
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

int usage() {
    std::fputs(
        "usage: picture_compare psnr-ssim A B        PSNR (dB, RGB) and SSIM (luma, 8x8)\n"
        "       picture_compare zoneplate N OUT      an N x N zone plate\n"
        "       picture_compare residue SCALED N     moiré of a zone plate of N scaled down\n"
        "       picture_compare step W H OUT         a square of 192 on 64, for ringing\n"
        "       picture_compare overshoot SCALED     levels beyond 64..192\n",
        stderr);
    return 2;
}

QImage load(const char* path) {
    QImage image(QString::fromLocal8Bit(path));
    if (image.isNull()) std::fprintf(stderr, "picture_compare: cannot read %s\n", path);
    return image.convertToFormat(QImage::Format_RGB32);
}

double luma(QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); }

int psnrSsim(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        std::fprintf(stderr, "picture_compare: sizes differ\n");
        return 1;
    }
    double squared = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squared += double(d) * d;
        }
    const double mse = squared / (double(a.width()) * a.height() * 3);
    const double psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
    // SSIM of Wang et al. over 8 x 8 windows of luma, stepped by 4.
    constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double ssim = 0;
    int windows = 0;
    for (int y0 = 0; y0 + 8 <= a.height(); y0 += 4)
        for (int x0 = 0; x0 + 8 <= a.width(); x0 += 4) {
            double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
            for (int y = y0; y < y0 + 8; ++y)
                for (int x = x0; x < x0 + 8; ++x) {
                    ma += luma(a.pixel(x, y));
                    mb += luma(b.pixel(x, y));
                }
            ma /= 64;
            mb /= 64;
            for (int y = y0; y < y0 + 8; ++y)
                for (int x = x0; x < x0 + 8; ++x) {
                    const double da = luma(a.pixel(x, y)) - ma, db = luma(b.pixel(x, y)) - mb;
                    va += da * da;
                    vb += db * db;
                    cov += da * db;
                }
            va /= 63;
            vb /= 63;
            cov /= 63;
            ssim +=
                (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    std::printf("%.2f %.4f\n", psnr, windows ? ssim / windows : 1.0);
    return 0;
}

// cos(pi r^2 / N): the local frequency at radius r is r / N cycles a dot, the source's Nyquist
// limit at r = N / 2.
QImage zonePlate(int n) {
    QImage image(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0;
            const int v =
                int(std::lround(127.5 + 127.5 * std::cos(M_PI * (dx * dx + dy * dy) / n)));
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

// Where the plate's frequency is well past what the scaled picture can hold (1.5 times its
// Nyquist limit) and still within the source's, a good filter leaves flat grey: the standard
// deviation there is the moiré.
int residue(const QImage& scaled, int n) {
    const double s = double(n) / scaled.width();
    const double from = 1.5 * 0.5 / s * n, to = 0.45 * n;
    double sum = 0, sum2 = 0;
    long count = 0;
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x) {
            const double dx = (x + 0.5) * s - n / 2.0, dy = (y + 0.5) * s - n / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r < from || r > to) continue;
            const double v = qGreen(scaled.pixel(x, y));
            sum += v;
            sum2 += v * v;
            ++count;
        }
    const double mean = sum / count;
    std::printf("%.2f\n", std::sqrt(std::max(0.0, sum2 / count - mean * mean)));
    return 0;
}

QImage stepPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(64, 64, 64));
    QPainter(&image).fillRect(width / 4, height / 4, width / 2, height / 2, qRgb(192, 192, 192));
    return image;
}

int overshoot(const QImage& scaled) {
    int worst = 0;
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x) {
            const int v = qGreen(scaled.pixel(x, y));
            worst = std::max({worst, v - 192, 64 - v});
        }
    std::printf("%d\n", worst);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const QString command = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (command == "psnr-ssim" && argc == 4) return psnrSsim(load(argv[2]), load(argv[3]));
    if (command == "zoneplate" && argc == 4)
        return zonePlate(std::atoi(argv[2])).save(argv[3]) ? 0 : 1;
    if (command == "residue" && argc == 4) return residue(load(argv[2]), std::atoi(argv[3]));
    if (command == "step" && argc == 5)
        return stepPicture(std::atoi(argv[2]), std::atoi(argv[3])).save(argv[4]) ? 0 : 1;
    if (command == "overshoot" && argc == 3) return overshoot(load(argv[2]));
    return usage();
}

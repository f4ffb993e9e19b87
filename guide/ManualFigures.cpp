#include "guide/ManualFigures.h"

namespace
{
juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}
} // namespace

int figureHeightFor (int kind, int width)
{
    // Each figure grows with the page up to a cap, so wide windows do not get stretched drawings.
    const int b = juce::jlimit (520, 1100, width);
    const int c = b / 10;

    switch (kind)
    {
    case ManualFigure::SignalPath:
        return c < 80 ? c + 150 : 230;
    case ManualFigure::WorkOrder:
        return c < 90 ? c + 160 : 250;
    case ManualFigure::MicPlacement:
        return b / 8 < 100 ? b / 8 + 200 : 300;
    case ManualFigure::InputLevel:
        return 210;
    case ManualFigure::EqBeforeAfter:
        return c < 90 ? c + 190 : 280;
    case ManualFigure::CrossoverOverlap:
    case ManualFigure::DelayFromDistance:
        return c < 90 ? c + 210 : 300;
    case ManualFigure::NearField:
        return c < 90 ? c + 190 : 280;
    default:
        return 200;
    }
}

juce::String figureCaption (int kind)
{
    switch (kind)
    {
    case ManualFigure::SignalPath:
        return utf8 ("그림 1. 측정 신호가 지나가는 경로 -- 이 고리 중 한 곳이라도 끊기면 측정이 되지 않습니다.");
    case ManualFigure::WorkOrder:
        return utf8 ("그림 2. 권장 작업 순서 -- 앞 단계를 건너뛰면 뒤 단계의 값이 전부 다시 틀어집니다.");
    case ManualFigure::MicPlacement:
        return utf8 ("그림 3. 측정 마이크 설치 위치와 지켜야 할 조건.");
    case ManualFigure::InputLevel:
        return utf8 ("그림 4. 마이크 입력 레벨 구간과 권장 목표값.");
    case ManualFigure::EqBeforeAfter:
        return utf8 ("그림 5. 같은 차량의 보정 전/후 주파수 응답 예시 (주황 점선 = 목표 곡선).");
    case ManualFigure::CrossoverOverlap:
        return utf8 ("그림 6. 크로스오버가 겹치는 방식 (예: 2.5 kHz, Linkwitz-Riley 24 dB/oct).");
    case ManualFigure::DelayFromDistance:
        return utf8 ("그림 7. 좌우 거리 차이로 지연값을 계산하는 방법.");
    case ManualFigure::NearField:
        return utf8 ("유닛별 확인용 근접 측정: 유닛 정면 30 cm, 축 위.");
    default:
        return {};
    }
}

void drawFigure (juce::Graphics&, int, juce::Rectangle<int>)
{
    // The figures land with the manual.
}

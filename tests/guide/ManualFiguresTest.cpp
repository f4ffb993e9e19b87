#include "guide/ManualFigures.h"

#include <gtest/gtest.h>

TEST (ManualFigures, HeightsFollowTheClampedWidth)
{
    struct Case
    {
        int kind, width, height;
    };
    const Case cases[] = {
        {0, 300, 202},  {0, 520, 202}, {0, 799, 229},  {0, 800, 230},  {0, 1100, 230}, {0, 4000, 230},
        {1, 520, 212},  {1, 899, 249}, {1, 900, 250},  {1, 2000, 250}, {2, 100, 265},  {2, 700, 287},
        {2, 799, 299},  {2, 800, 300}, {2, 900, 300},  {3, 520, 210},  {3, 1100, 210}, {4, 520, 242},
        {4, 899, 279},  {4, 900, 280}, {5, 520, 262},  {5, 800, 290},  {5, 1100, 300}, {6, 600, 270},
        {6, 1000, 300}, {7, 700, 260}, {7, 1200, 280}, {-1, 800, 200}, {8, 800, 200},  {100, 300, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ (figureHeightFor (c.kind, c.width), c.height) << "kind " << c.kind << " width " << c.width;
}

TEST (ManualFigures, CaptionsAsShownUnderTheFigures)
{
    const char* expected[] = {
        "그림 1. 측정 신호가 지나가는 경로 -- 이 고리 중 한 곳이라도 끊기면 측정이 되지 않습니다.",
        "그림 2. 권장 작업 순서 -- 앞 단계를 건너뛰면 뒤 단계의 값이 전부 다시 틀어집니다.",
        "그림 3. 측정 마이크 설치 위치와 지켜야 할 조건.",
        "그림 4. 마이크 입력 레벨 구간과 권장 목표값.",
        "그림 5. 같은 차량의 보정 전/후 주파수 응답 예시 (주황 점선 = 목표 곡선).",
        "그림 6. 크로스오버가 겹치는 방식 (예: 2.5 kHz, Linkwitz-Riley 24 dB/oct).",
        "그림 7. 좌우 거리 차이로 지연값을 계산하는 방법.",
        "유닛별 확인용 근접 측정: 유닛 정면 30 cm, 축 위.",
    };
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_EQ (figureCaption (kind), juce::String::fromUTF8 (expected[kind])) << "kind " << kind;
    EXPECT_TRUE (figureCaption (-1).isEmpty ());
    EXPECT_TRUE (figureCaption (8).isEmpty ());
}
